// The document's top-level layout: version gates, reading modes, refusal of
// newer documents, and the round trip of every layout.
#include <gtest/gtest.h>

#include "document_test_support.h"
#include "platform/messages.h"

namespace tl::doc::testing {
namespace {

// Builds a new sample on each call, so a RegistryScope must be alive.
std::vector<uint8_t> Written(uint32_t version) { return SampleDocument(version)->WriteDocument(); }

class DocumentVersions : public ::testing::TestWithParam<uint32_t> {
protected:
    // As a fixture member it is created before the test body and released after the body's
    // documents are gone.
    RegistryScope registry;
};

TEST_P(DocumentVersions, ReadsAndWritesBackByteIdentical) {
    uint32_t v = GetParam();
    std::vector<uint8_t> bytes = Written(v);
    CTonelatheDocBase doc;
    ASSERT_TRUE(doc.ReadDocument(bytes)) << doc.error();
    // version() gives the current version even for an old document, while file_version() remembers
    // the layout that was read. That is why the plain WriteDocument() below reproduces the old
    // bytes.
    EXPECT_EQ(doc.version(), 94720u);
    EXPECT_EQ(doc.file_version(), v);
    EXPECT_EQ(doc.WriteDocument(), bytes);
    ASSERT_NE(doc.top_container(), nullptr);
    EXPECT_EQ(doc.top_container()->document(), &doc);
    ASSERT_NE(doc.patch_container(), nullptr);
    EXPECT_EQ(doc.patch_container()->title(), "Patch");
}

// Several neighbours lie on the two sides of a gate: 55 and 56 for the unique id and skins, 68 and
// 69 for the plug-in flags, 94300 and 94400 for the obsolete text.
INSTANTIATE_TEST_SUITE_P(AcrossGates, DocumentVersions,
                         ::testing::Values(0u, 5u, 7u, 9u, 12u, 16u, 25u, 30u, 36u, 40u, 44u, 47u, 50u, 55u, 56u, 58u,
                                           62u, 64u, 68u, 69u, 71u, 79u, 83u, 84u, 86u, 94300u, 94400u, 94720u));

// Which header fields a document of each version carries, and the defaults
// the others take.
TEST(DocumentHeader, FieldsFollowTheirVersionGates) {
    RegistryScope registry;
    struct Case {
        uint32_t version;
        bool unique_id, information, can_mono, panel, flags, vendor, skins, embedded;
    };
    // Going down the table, a field that has appeared stays. The rows are samples and do not pin
    // each gate: can_mono, for instance, is absent at 58 and present at 68, so its gate lies
    // somewhere between.
    const Case cases[] = {
        {7, false, false, false, false, false, false, false, false},
        {47, false, false, false, false, false, false, false, false},
        {50, false, false, false, false, false, false, false, false},
        {55, false, false, false, false, false, false, false, false},
        {56, true, false, false, false, false, false, true, false},
        {58, true, true, false, true, false, false, true, false},
        {68, true, true, true, true, false, false, true, false},
        {69, true, true, true, true, true, false, true, false},
        {94300, true, true, true, true, true, true, true, true},
        {94720, true, true, true, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        CTonelatheDocBase doc;
        ASSERT_TRUE(doc.ReadDocument(Written(c.version))) << doc.error();
        const DocumentHeader& h = doc.header;
        EXPECT_EQ(h.unique_id, c.unique_id ? "TLdm" : "");
        EXPECT_EQ(h.information_text, c.information ? "A demonstration patch\r\nsecond line" : "");
        EXPECT_EQ(h.can_mono, !c.can_mono);  // the sample says false; the default is true
        // The outer parentheses are needed because the preprocessor would otherwise split the
        // macro argument at the comma inside the braces.
        EXPECT_EQ(h.panel_size, (c.panel ? PointPair{516, 261} : PointPair{}));
        EXPECT_EQ(h.plugin_flags, c.flags ? 3 : 0);
        // Compared without a condition, since even the version 7 layout carries the program count.
        EXPECT_EQ(h.program_count, 16);
        EXPECT_EQ(h.product_text, c.flags ? "Demo Synth" : "");
        EXPECT_EQ(h.vendor_text, c.vendor ? "Tonelathe" : "");
        EXPECT_EQ(doc.skins().size(), c.skins ? 1u : 0u);
        EXPECT_EQ(doc.embedded_files().size(), c.embedded ? 1u : 0u);
        // The sample never sets this flag, so true is its default, which has to hold in each of
        // these versions.
        EXPECT_EQ(h.editor_flag_b, true);
    }
}

TEST(DocumentHeader, StartsWithTheDocumentedBytes) {
    RegistryScope registry;
    auto doc = SampleDocument(94720);
    while (!doc->embedded_files().empty()) doc->TakeEmbeddedFiles();
    doc->header.editor_text.clear();
    std::vector<uint8_t> bytes = doc->WriteDocument();
    // Numbers are little-endian: 0x00017200 is 94720. A text starts with FF FE FF and a length
    // counted in characters, so the 4 of "TLdm" is followed by 8 bytes.
    const std::vector<uint8_t> start = {0x00, 0x72, 0x01, 0x00,  // version 94720
                                        0x00, 0x00,              // no embedded files
                                        0xFF, 0xFE, 0xFF, 0x00,  // empty editor text
                                        0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                                        0xFF, 0xFE, 0xFF, 0x04, 'T', 0, 'L', 0, 'd', 0, 'm', 0};
    // Must stop the test here, because the range built on the next line would run past the end of
    // a shorter document.
    ASSERT_GE(bytes.size(), start.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(start.size())), start);
}

TEST(DocumentHeader, ObsoleteTextIsPresentOnlyBefore94400) {
    RegistryScope registry;
    auto doc = SampleDocument(94300);
    doc->header.obsolete.middle_text = "old";
    std::vector<uint8_t> with = doc->WriteDocument(94300);
    std::vector<uint8_t> without = doc->WriteDocument(94720);
    CTonelatheDocBase read;
    ASSERT_TRUE(read.ReadDocument(with));
    EXPECT_EQ(read.header.obsolete.middle_text, "old");
    // The same document minus that string and with another version word.
    EXPECT_EQ(with.size(), without.size() + 4 + 6);
}

TEST(DocumentHeader, NewerVersionIsRefusedAndNothingKept) {
    RegistryScope registry;
    std::vector<uint8_t> bytes = Written(94720);
    CTonelatheDocBase doc;
    ASSERT_TRUE(doc.ReadDocument(bytes));
    std::vector<uint8_t> newer = bytes;
    // Changes only the lowest byte of the version word. Everything after it is still a valid
    // document, so the refusal can come from nothing but the version.
    newer[0] = 0x01;  // 94721
    platform::CapturingMessageSink messages;
    CTonelatheDocBase fresh;
    EXPECT_FALSE(fresh.ReadDocument(newer));
    EXPECT_EQ(fresh.top_container(), nullptr);
    EXPECT_EQ(fresh.version(), 94720u);
    EXPECT_EQ(fresh.header.unique_id, "");
    // Taken before the second refused read below, so exactly one message is expected.
    auto shown = messages.Taken();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              "Load Cancelled.  File created by a newer version of Tonelathe (V0.95). See Tonelathe web site for "
              "latest version.");
    EXPECT_EQ(shown[0].icon, platform::MessageIcon::Information);
    // A document that was read stays as it was.
    EXPECT_FALSE(doc.ReadDocument(newer));
    EXPECT_EQ(doc.header.unique_id, "TLdm");
}

TEST(DocumentHeader, PlugInModeKeepsNoEditorFields) {
    RegistryScope registry;
    CTonelatheDocVST doc;
    ASSERT_TRUE(doc.ReadDocument(Written(94720))) << doc.error();
    EXPECT_EQ(doc.header.editor_text, "");
    EXPECT_EQ(doc.header.library_name, "");
    // The editor text comes before the unique id in the layout. Finding the id intact shows that
    // the dropped text was still read past at its full length.
    EXPECT_EQ(doc.header.unique_id, "TLdm");
    EXPECT_EQ(doc.header.product_text, "Demo Synth");
    ASSERT_NE(doc.patch_container(), nullptr);
}

TEST(DocumentHeader, EveryTruncationFailsAsAWholeAndFreesEverything) {
    RegistryScope registry;
    std::vector<uint8_t> bytes = Written(94720);
    // Cuts at 0, 7, 14 and so on, always short of the full length. Each cut gets a new document,
    // so the checks see the result of that read alone.
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        CTonelatheDocBase doc;
        EXPECT_FALSE(doc.ReadDocument({bytes.data(), cut})) << cut;
        EXPECT_EQ(doc.top_container(), nullptr);
        EXPECT_TRUE(doc.skins().empty());
    }
    // A failed read registers no skins.
    SkinManagerUse skins;
    EXPECT_EQ(skins->size(), 0u);
}

}  // namespace
}  // namespace tl::doc::testing
