// The text form: what it shows a person, and that building the text gives
// back the document byte for byte.
#include <gtest/gtest.h>

#include "document/model/patch_text.h"
#include "document_test_support.h"

namespace tl::doc::testing {
namespace {

// Checks the text form of a patch from both sides: sample documents of several versions are dumped
// to text and built again, and hand-written text is built directly. The bytes from WriteDocument
// are the reference, so a field lost by DumpPatchText or BuildPatchText shows up as a difference.
// Each test holds a RegistryScope, as a fixture member or as its first local, so it exists before
// any document is made and outlives them.
class PatchTextVersions : public ::testing::TestWithParam<uint32_t> {
protected:
    RegistryScope registry;
};

TEST_P(PatchTextVersions, DumpThenBuildGivesTheSameBytes) {
    std::vector<uint8_t> bytes = SampleDocument(GetParam())->WriteDocument();
    CTonelatheDocBase doc;
    ASSERT_TRUE(doc.ReadDocument(bytes)) << doc.error();
    std::string error;
    std::string text = DumpPatchText(doc, &error);
    ASSERT_FALSE(text.empty()) << error;
    auto built = BuildPatchText(text, &error);
    ASSERT_NE(built, nullptr) << error << "\n" << text;
    EXPECT_EQ(built->WriteDocument(), bytes) << text;
    // The second dump starts from the object BuildPatchText made, not from one ReadDocument made,
    // so the text must not depend on which of the two built the document.
    EXPECT_EQ(DumpPatchText(*built, &error), text);
}

INSTANTIATE_TEST_SUITE_P(AcrossGates, PatchTextVersions,
                         ::testing::Values(7u, 36u, 47u, 50u, 55u, 68u, 83u, 94300u, 94720u));

TEST(PatchText, NamesModulesAndPlugsAndListsOneConnectionPerLine) {
    RegistryScope registry;
    CTonelatheDocBase doc;
    ASSERT_TRUE(doc.ReadDocument(SampleDocument(94720)->WriteDocument()));
    std::string error;
    std::string text = DumpPatchText(doc, &error);
    EXPECT_NE(text.find("connect \"Mixer 2\".\"Out\" -> \"Mixer\".\"In\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("connect \"Patch\".\"Out\" -> \"Host mix\".\"In\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Ctl_Slider \"Cutoff\""), std::string::npos);
    EXPECT_NE(text.find("doubles 2.5*128"), std::string::npos);
    EXPECT_NE(text.find("unique-id \"TLdm\""), std::string::npos);
    EXPECT_NE(text.find("page \"Filter\" 0"), std::string::npos);
}

TEST(PatchText, CommentsAndMistakes) {
    RegistryScope registry;
    std::string error;
    const char* text = R"(# a hand-written patch
version 94720
header
  product "Tiny"   # shown to the host
  plugin-flags 0x3
  program-count 010
end
top CContainer "Main"
  CUG "A"
    type "BI71"
    plug plain 0 value "0"
    plug plain 1 value "0"
  end
  CUG "B"
    type "BI71"
    plug plain 0 value "0"
    plug plain 1 value "0"
  end
  connect "A"."Out" -> "B"."In"
end
)";
    auto doc = BuildPatchText(text, &error);
    ASSERT_NE(doc, nullptr) << error;
    EXPECT_EQ(doc->header.product_text, "Tiny");
    EXPECT_EQ(doc->header.plugin_flags, 3);
    EXPECT_EQ(doc->header.program_count, 10);  // decimal, not octal
    // Two modules and one connection: the connect line becomes a child as well.
    ASSERT_EQ(doc->top_container()->children().size(), 3u);
    // B at index 1 shows that the text order is kept, A first and the connection last.
    auto* b = static_cast<CUG*>(doc->top_container()->children()[1].get());
    EXPECT_EQ(b->title(), "B");
    EXPECT_EQ(b->plugs()[1]->connections().size(), 1u);

    struct Case {
        std::string text, message;
    };
    // Messages are matched as substrings, so only the quoted part of each is fixed.
    const Case cases[] = {
        {"version 94721\n", "line 1"},
        {"version 94720\nheader\n  colour 3\nend\n", "line 3: unknown field 'colour'"},
        {"version 94720\ntop CContainer \"Main\"\n  connect \"A\".\"Out\" -> \"B\".\"In\"\nend\n", "no object \"A\""},
        {"version 94720\ntop CContainer \"Main\"\n", "ends inside a block"},
        {"version 94720\ntop CUG \"Main\"\nend\n", "must be a CContainer"},
        {"version 94720\nheader\n  product \"open\nend\n", "unterminated"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a message left by the previous one cannot satisfy the
        // search below.
        error.clear();
        EXPECT_EQ(BuildPatchText(c.text, &error), nullptr) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace tl::doc::testing
