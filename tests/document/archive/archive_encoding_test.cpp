// Byte-level encoding of values, strings, counts and object tags.
#include <gtest/gtest.h>

#include "document/archive/archive_reader.h"
#include "document/archive/archive_writer.h"
#include "tests/support/archive_test_classes.h"

namespace tl::archive {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::TestClasses;
using testing::TestLeaf;
using testing::TestNode;

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(ArchiveValues, LittleEndianPlainValues) {
    ArchiveWriter w;
    w.WriteByte(0xAB);
    w.WriteWord(0x1234);
    w.WriteInt(-2);
    w.WriteDouble(1.0);
    w.WriteRect({1, -1, 0x01020304, 0});
    Bytes b = w.Close();
    // Low byte first throughout: -2 is FE FF FF FF, and 1.0 is the IEEE double 0x3FF0000000000000.
    // The rectangle is four 32-bit integers, which brings the total to 31 bytes.
    EXPECT_EQ(b, (Bytes{0xAB, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 1, 0, 0, 0,
                        0xFF, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 0, 0, 0, 0}));
    ArchiveReader r(b, TestClasses());
    EXPECT_EQ(r.ReadByte(), 0xAB);
    EXPECT_EQ(r.ReadShort(), 0x1234);
    EXPECT_EQ(r.ReadInt(), -2);
    EXPECT_EQ(r.ReadDouble(), 1.0);
    EXPECT_EQ(r.ReadRect(), (Rect{1, -1, 0x01020304, 0}));
    EXPECT_EQ(r.remaining(), 0u);
    // Reading past the end throws; it does not return a zero.
    EXPECT_THROW(r.ReadByte(), ArchiveError);
}

TEST(ArchiveStrings, EmptyStringsInBothForms) {
    // The wide form is the marker FF FE FF followed by a length, here 0; the narrow form is the
    // length alone.
    for (Bytes b : {Bytes{0xFF, 0xFE, 0xFF, 0x00}, Bytes{0x00}}) {
        ArchiveReader r(b, TestClasses());
        EXPECT_EQ(r.ReadString(), "");
        EXPECT_EQ(r.remaining(), 0u);
    }
}

TEST(ArchiveStrings, LengthFormsAtEveryBoundary) {
    struct Case {
        size_t length;
        Bytes narrow_prefix;
    };
    // A length below 0xFF takes one byte. FF escapes to a 16-bit length, and FF FF FF to a 32-bit
    // one: 300 is 0x012C, 70000 is 0x00011170.
    const Case cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {300, {0xFF, 0x2C, 0x01}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},  // 0xFFFE as a word would be the wide marker
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'x');
        ArchiveWriter w;
        w.WriteString(text);
        w.WriteWideString(text);
        Bytes b = w.Close();
        // The wide string repeats the same length prefix after its marker. Its length counts
        // 16-bit units, so the text that follows takes twice that many bytes.
        Bytes expected_start = Concat({c.narrow_prefix, Bytes(c.length, 'x'), {0xFF, 0xFE, 0xFF}, c.narrow_prefix});
        ASSERT_GE(b.size(), expected_start.size());
        EXPECT_TRUE(std::equal(expected_start.begin(), expected_start.end(), b.begin()));
        EXPECT_EQ(b.size(), expected_start.size() + 2 * c.length);

        ArchiveReader r(b, TestClasses());
        // Starts as true so that the check for false proves that the reader sets the flag for
        // narrow strings too.
        bool wide = true;
        EXPECT_EQ(r.ReadString(&wide), text);
        EXPECT_FALSE(wide);
        EXPECT_EQ(r.ReadString(&wide), text);
        EXPECT_TRUE(wide);
        EXPECT_EQ(r.remaining(), 0u);
    }
}

TEST(ArchiveStrings, WideTextIsConvertedAndRestored) {
    // "Größe €" plus a character outside the basic plane and a lone surrogate.
    const std::u16string units = u"Gr\u00F6\u00DFe \u20AC\U0001F3B9";
    // The text is nine units, the character outside the basic plane taking two, and the lone
    // surrogate makes ten.
    Bytes b = {0xFF, 0xFE, 0xFF, uint8_t(units.size() + 1)};
    for (char16_t u : units) b.insert(b.end(), {uint8_t(u), uint8_t(u >> 8)});
    b.insert(b.end(), {0x00, 0xD8});  // unpaired high surrogate
    ArchiveReader r(b, TestClasses());
    std::string text = r.ReadString();
    // The first 15 bytes are the well-formed text in UTF-8. How the lone surrogate is held after
    // them is left open; it only has to come back as the same two bytes when written.
    EXPECT_EQ(text.substr(0, 15), "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC\xF0\x9F\x8E\xB9");
    ArchiveWriter w;
    w.WriteWideString(text);
    EXPECT_EQ(w.Close(), b);
}

TEST(ArchiveStrings, SixtyFourBitLengthForm) {
    // Each escape leads to the next wider length: FF, then FF FF, then FF FF FF FF, then eight
    // bytes holding 3.
    Bytes ok = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c'};
    ArchiveReader r(ok, TestClasses());
    EXPECT_EQ(r.ReadString(), "abc");

    // The eight length bytes hold 0x80000000, one more than a signed 32-bit integer can hold.
    Bytes too_long = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0, 0, 0, 0};
    ArchiveReader r2(too_long, TestClasses());
    try {
        r2.ReadString();
        FAIL();
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.cause(), ArchiveErrorCause::Generic);
    }
}

TEST(ArchiveCounts, WordAndEscapedForms) {
    ArchiveWriter w;
    w.WriteCount(0xFFFE);
    w.WriteCount(0xFFFF);
    Bytes b = w.Close();
    // Counts have no wide marker to avoid, so 0xFFFE still fits the word form and only 0xFFFF
    // needs the escape to 32 bits.
    EXPECT_EQ(b, (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));
    // Adds 65534 + 65535 bytes, so that neither count claims more elements than there are bytes
    // after it.
    b.resize(b.size() + 0xFFFE + 0xFFFF);
    ArchiveReader r(b, TestClasses());
    EXPECT_EQ(r.ReadCount(), 0xFFFEu);
    EXPECT_EQ(r.ReadCount(), 0xFFFFu);
}

TEST(ArchiveObjects, ClassesAndObjectsShareOneIndexSequence) {
    TestNode node;
    node.link = &node;  // refers to itself from inside its own fields
    ArchiveWriter w;
    w.WriteObject(&node);
    Bytes b = w.Close();
    // A new class is written as FF FF, schema, name length and name. The object must have its
    // index before its fields are written, or the link to itself could not be expressed.
    Bytes expected = Concat({{0xFF, 0xFF, 0x01, 0x00, 0x09, 0x00}, Text("CTestNode"),
                             {0, 0, 0, 0, 0x00, 0x00, 0x00},  // number, empty name, empty blob
                             {0x02, 0x00},                    // link: object index 2 (class took 1)
                             {0x00, 0x00}});                  // no children
    EXPECT_EQ(b, expected);
    auto read = testing::ReadTestGraph(b);
    EXPECT_EQ(read.root->link, read.root.get());
}

TEST(ArchiveObjects, LaterObjectsOfAClassUseItsIndexTag) {
    static const ArchiveClass anim{"CAnimBitmap", 1, false, []() -> std::unique_ptr<Serializable> {
                                       return std::make_unique<TestLeaf>();
                                   }};
    struct Anim : Serializable {
        const ArchiveClass& archive_class() const override { return anim; }
        void Read(ArchiveReader&) override {}
        void Write(ArchiveWriter&) const override {}
    } a, b, c;
    ArchiveWriter w;
    w.WriteObject(&a);
    w.WriteObject(&b);
    w.WriteObject(&c);
    w.WriteObject(&b);
    // The class takes index 1 and the objects 2, 3 and 4. The tag 0x8001 means a new object of
    // class 1, and the second b is only its index, 3. The objects write no fields, so the tags
    // stand next to each other.
    EXPECT_EQ(w.Close(), Concat({{0xFF, 0xFF, 0x01, 0x00, 0x0B, 0x00}, Text("CAnimBitmap"), {0x01, 0x80},
                                 {0x01, 0x80}, {0x03, 0x00}}));
}

TEST(ArchiveObjects, LongFormTags) {
    // A class registered normally, then an object of it by the long class form,
    // a long-form back-reference to that object, and a long-form null.
    Bytes b = Concat({{0xFF, 0xFF, 0x03, 0x00, 0x09, 0x00}, Text("CTestLeaf"), Bytes(24, 0),  // index 1, 2
                      {0xFF, 0x7F, 0x01, 0x00, 0x00, 0x80}, Bytes(24, 0),                   // new object 3
                      {0xFF, 0x7F, 0x03, 0x00, 0x00, 0x00},                                 // back to 3
                      {0xFF, 0x7F, 0x00, 0x00, 0x00, 0x00}});                               // null
    // FF 7F announces a 32-bit tag whose top bit marks a class: 0x80000001 is a new object of
    // class 1, while 3 without that bit is an existing object.
    ArchiveReader r(b, TestClasses());
    Serializable* first = r.ReadObject();
    Serializable* second = r.ReadObject();
    EXPECT_NE(first, second);
    EXPECT_EQ(r.ReadObject(), second);
    EXPECT_EQ(r.ReadObject(), nullptr);
    // The back-reference and the null add no objects.
    EXPECT_EQ(r.Commit().size(), 2u);
}

TEST(ArchiveObjects, VersionableClassAcceptsAnyStoredSchema) {
    // The stored schema is 7, and the class must be handed that number, not its own.
    Bytes b = Concat({{0xFF, 0xFF, 0x07, 0x00, 0x09, 0x00}, Text("CTestLeaf"), Bytes(24, 0)});
    ArchiveReader r(b, TestClasses());
    auto* leaf = r.ReadObject<TestLeaf>();
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->schema_seen, 7);
    EXPECT_EQ(r.Commit().size(), 1u);  // nobody adopted it: handed back and freed here
}

}  // namespace
}  // namespace tl::archive
