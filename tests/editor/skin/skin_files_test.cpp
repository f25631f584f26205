// Skin files from outside: bitmaps of every depth the reader takes and the
// damaged ones it refuses, descriptors and "global.txt".
#include <gtest/gtest.h>

#include "editor/skin/bmp_reader.h"
#include "editor/skin/skin_descriptor.h"
#include "tests/editor/skin/bmp_files.h"

namespace tl::editor {
namespace {

using test::BmpSpec;
using test::MakeBmp;

// Checks the bitmap reader, the image descriptor parser and the font category parser against input
// held in memory. Bitmaps come from MakeBmp, some of them then cut or overwritten, and go through
// Read, which passes a vector on as pointer and length. Descriptor tests start from an image made
// by ImageOf and look at the fields ApplyDescriptor changed. Several tests loop over a table of
// cases and print the case's label or text when a check fails.
bool Read(const std::vector<uint8_t>& bytes, RgbImage* image, std::string* error) {
    return ReadBmp(bytes.data(), bytes.size(), image, error);
}

TEST(BmpReaderTest, ReadsEveryDepthBottomUpAndTopDown) {
    const Colour red = Rgb(255, 0, 0), green = Rgb(0, 255, 0), blue = Rgb(0, 0, 255), white = Rgb(255, 255, 255);
    struct Case {
        const char* what;
        BmpSpec spec;
    };
    // Each case holds its own copy of the spec, so s can be altered after push_back without
    // touching the earlier cases.
    std::vector<Case> cases;
    {
        BmpSpec s;
        s.width = 3, s.height = 2, s.pixels = {red, green, blue, white, red, green};
        cases.push_back({"24 bits", s});
        s.height = -2;
        cases.push_back({"24 bits top-down", s});
        s.height = 2, s.bits = 32;
        cases.push_back({"32 bits", s});
    }
    {
        BmpSpec s;
        // Four entries where 8 bits allow 256: colours_used tells the reader where the palette
        // ends.
        s.width = 3, s.height = 2, s.bits = 8, s.palette = {red, green, blue, white}, s.colours_used = 4;
        s.pixels = {0, 1, 2, 3, 0, 1};
        cases.push_back({"8 bits, short palette", s});
        s.bits = 4;
        cases.push_back({"4 bits", s});
    }
    {
        BmpSpec s;
        // colours_used stays 0, which in a bitmap header means the full palette for the depth: two
        // entries for 1 bit.
        s.width = 3, s.height = 2, s.bits = 1, s.palette = {red, green};
        s.pixels = {0, 1, 0, 1, 0, 1};
        cases.push_back({"1 bit", s});
    }
    {
        BmpSpec s;  // 5-6-5 bit fields: full red, full green, full blue, white
        s.width = 3, s.height = 2, s.bits = 16, s.compression = 3, s.masks = {0xF800, 0x07E0, 0x001F};
        // 0xFFFF must come out as full white, so the 5-bit 31 and the 6-bit 63 both have to widen
        // to 255, not to 248 and 252.
        s.pixels = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0xF800, 0x07E0};
        cases.push_back({"16 bits 5-6-5", s});
    }
    for (const Case& c : cases) {
        RgbImage image;
        std::string error;
        ASSERT_TRUE(Read(MakeBmp(c.spec), &image, &error)) << c.what << ": " << error;
        EXPECT_EQ(image.width, 3) << c.what;
        EXPECT_EQ(image.height, 2) << c.what;
        std::vector<Colour> expected;
        // The spec's pixels are already top to bottom, so one order serves both row directions;
        // only 16-bit words and palette indices need turning into colours.
        for (uint32_t v : c.spec.pixels) {
            if (c.spec.bits >= 24) expected.push_back(v);
            else if (c.spec.bits == 16) expected.push_back(v == 0xF800 ? red : v == 0x07E0 ? green : v == 0x001F ? blue : white);
            else expected.push_back(c.spec.palette[v]);
        }
        EXPECT_EQ(image.pixels, expected) << c.what;
    }
}

TEST(BmpReaderTest, RefusesDamagedFilesWithAReason) {
    BmpSpec good;
    // Sixteen 24-bit pixels make rows of 12 bytes with no padding, 54 + 48 = 102 bytes in all, so
    // even the last byte belongs to a pixel.
    good.width = 4, good.height = 4, good.pixels.assign(16, Rgb(1, 2, 3));
    const std::vector<uint8_t> ok = MakeBmp(good);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "not a bitmap"});
    cases.push_back({"cut in the header", {ok.begin(), ok.begin() + 30}, "header is truncated"});
    cases.push_back({"cut in the pixels", {ok.begin(), ok.end() - 1}, "pixel data is truncated"});
    // Returns a changed copy; ok itself stays whole. The value goes in low byte first, as MakeBmp
    // writes it. The offsets used below are 10 for the pixel offset, 14 header size, 18 width, 22
    // height, 26 planes, 28 bits and 30 compression.
    auto patched = [&](size_t at, uint32_t v, int bytes) {
        std::vector<uint8_t> b = ok;
        for (int i = 0; i < bytes; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
        return b;
    };
    // Adding the 48 pixel bytes gives 0x80000020, beyond a signed 32-bit value, so a bounds check
    // summing in that type would go wrong.
    cases.push_back({"pixel offset past the end", patched(10, 0x7FFFFFF0, 4), "pixel data is truncated"});
    cases.push_back({"pixel offset inside the header", patched(10, 20, 4), "pixel data is truncated"});
    cases.push_back({"unknown header size", patched(14, 20, 4), "unknown bitmap header"});
    cases.push_back({"zero width", patched(18, 0, 4), "out of range"});
    cases.push_back({"negative width", patched(18, 0xFFFFFFFF, 4), "out of range"});
    cases.push_back({"huge size", patched(18, 40000, 4), "out of range"});
    // -2^31 has no positive 32-bit counterpart. It is patched into finished bytes because MakeBmp
    // itself negates a negative height.
    cases.push_back({"height of -2^31", patched(22, 0x80000000, 4), "out of range"});
    cases.push_back({"two planes", patched(26, 2, 2), "planes"});
    cases.push_back({"12 bits a pixel", patched(28, 12, 2), "bits per pixel"});
    cases.push_back({"run-length compressed", patched(30, 1, 4), "compressed"});
    {
        BmpSpec s;
        s.width = 2, s.height = 2, s.bits = 8, s.palette = {0, 0}, s.colours_used = 300, s.pixels = {0, 0, 0, 0};
        cases.push_back({"palette longer than the depth allows", MakeBmp(s), "palette has 300"});
        // 200 entries would take 800 bytes from byte 54 on, while the pixels start at 54 + 8 = 62.
        s.colours_used = 200;  // the file holds only two entries before its pixels
        cases.push_back({"palette past the pixels", MakeBmp(s), "palette is truncated"});
    }
    for (const Case& c : cases) {
        RgbImage image;
        std::string error;
        EXPECT_FALSE(Read(c.bytes, &image, &error)) << c.what;
        // The reason must match too, so a case refused for some other fault does not pass.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(BmpReaderTest, PaletteIndexPastAShortPaletteIsBlack) {
    // Index 7 has no entry in a palette of one; the file is still accepted and only that pixel
    // becomes 0.
    BmpSpec s;
    s.width = 2, s.height = 1, s.bits = 8, s.palette = {Rgb(9, 9, 9)}, s.colours_used = 1, s.pixels = {0, 7};
    RgbImage image;
    std::string error;
    ASSERT_TRUE(Read(MakeBmp(s), &image, &error)) << error;
    EXPECT_EQ(image.pixels, (std::vector<Colour>{Rgb(9, 9, 9), 0}));
}

doc::CAnimBitmap ImageOf(int32_t w, int32_t h) {
    doc::CAnimBitmap image;
    image.width = w;
    image.height = h;
    SetDescriptorDefaults(image);
    return image;
}

TEST(DescriptorTest, LinesSetTheGeometryOnlyWhenComplete) {
    struct Case {
        const char* text;
        int32_t frame_w, frame_h, last_frame;
    };
    // A 20 by 100 image; without frame_size the image is one frame.
    const Case cases[] = {
        {"", 20, 100, 0},
        {"frame_size 20, 25", 20, 25, 3},
        {"frame_size 20 30", 20, 30, 2},               // 100 / 30 rounds down; the rest is never shown
        {"frame_size 20", 20, 100, 0},                 // one number: nothing changes
        {"frame_size 20, 0", 20, 100, 0},              // no frames of no height
        {"frame_size -5, 10", 20, 100, 0},
        {"frame_size 20, 200", 20, 200, 0},            // taller than the image: one frame, never -1
        {"; frame_size 20, 25", 20, 100, 0},           // a comment line
        {"frame_size 20, 25 ; quarters", 20, 25, 3},   // a comment after the values
        {"frame_size 10, 50\r\nframe_size 20, 20\r\n", 20, 20, 4},
        {"frame_size 99999999999, 10", 2147483647, 10, 9},
    };
    for (const Case& c : cases) {
        doc::CAnimBitmap image = ImageOf(20, 100);
        // With a valid frame_size, last_frame is the image height divided by the frame height,
        // less one: 100 / 25 - 1 = 3, while 100 / 200 - 1 is held at 0. Of two valid lines the
        // later one counts.
        const DescriptorExtras extras = ApplyDescriptor(c.text, image);
        EXPECT_EQ(image.frame_size.x, c.frame_w) << c.text;
        EXPECT_EQ(image.frame_size.y, c.frame_h) << c.text;
        EXPECT_EQ(image.last_frame, c.last_frame) << c.text;
        // No case sets a frame height of 100 itself, so a height other than 100 marks exactly the
        // cases whose frame_size was accepted.
        EXPECT_EQ(extras.frame_size_given, c.frame_h != 100) << c.text;
    }
}

TEST(DescriptorTest, KeysTypesAndModeLetters) {
    doc::CAnimBitmap image = ImageOf(10, 10);
    EXPECT_EQ(image.segment_count, 5);
    EXPECT_EQ(image.range_high, 50);
    EXPECT_EQ(image.control_type, 1);
    DescriptorExtras extras = ApplyDescriptor(
        "type slider\nhandle_rect 1, 2, 3, 4\nsegment 7 9\nline_end_length 6\nmouse_response r\ntransparent_pixel 3 4\n",
        image);
    EXPECT_EQ(image.control_type, 0);
    EXPECT_EQ(image.handle_rect, (Rect{1, 2, 3, 4}));
    EXPECT_EQ(image.range_low, 7);
    EXPECT_EQ(image.range_high, 9);
    EXPECT_EQ(image.segment_count, 6);
    EXPECT_EQ(image.mode_letter, 3);
    ASSERT_TRUE(extras.transparent_pixel);
    EXPECT_EQ(*extras.transparent_pixel, (Point{3, 4}));

    struct Case {
        const char* line;
        int32_t type, mode;
    };
    const Case cases[] = {
        {"type knob", 1, 0},        {"type animated", 1, 0},    {"type button", 2, 0},
        {"type bargraph", 3, 0},    {"type dial", 0, 0},        {"orientation horizontal", 0, 1},
        {"tiled false", 0, 1},      {"tiled true", 0, 0},       {"mouse_response click", 0, 2},
        {"mouse_response step", 0, 4}, {"orientation vertical", 0, 0}, {"handle_range 1", 0, 0},
    };
    for (const Case& c : cases) {
        doc::CAnimBitmap probe = ImageOf(10, 10);
        // The default type is 1, which is also what "type knob" should give; starting from 0 shows
        // that the line set it.
        probe.control_type = 0;
        ApplyDescriptor(c.line, probe);
        EXPECT_EQ(probe.control_type, c.type) << c.line;
        EXPECT_EQ(probe.mode_letter, c.mode) << c.line;
        EXPECT_EQ(probe.range_high, 50) << c.line;
    }
}

TEST(GlobalTextTest, FontCategories) {
    // The installed faces are passed in, so the outcome does not depend on the machine's fonts.
    const std::vector<std::string> installed = {"DejaVu Sans", "DejaVu Sans Mono"};
    const auto fonts = ReadFontCategories(
        "font-size 30 ; before any category: changes nothing kept\n"
        "FONT_CATEGORY Control_Label\n"
        "font-family \"Helvetica Neue\", 'dejavu sans mono', \"DejaVu Sans\"\n"
        "font-size 11\n"
        "font-color #0000FF\n"
        "\n"
        "FONT_CATEGORY panel_group\n"
        "font-family Helvetica, Verdana\n"
        "font-color 16777215\n"
        "FONT_CATEGORY control_label\n"
        "font-size 20\n",
        installed);
    ASSERT_EQ(fonts.size(), 3u);
    // Category names come out in lower case. The face keeps the file's spelling, although it is
    // matched against the installed names ignoring case.
    EXPECT_EQ(fonts[0]->category, "control_label");
    EXPECT_EQ(fonts[0]->face, "dejavu sans mono");  // the first installed, in the order given
    EXPECT_EQ(fonts[0]->size, 11);
    EXPECT_EQ(fonts[0]->colour, 0x0000FFu);         // the number is the colour value: red
    EXPECT_EQ(fonts[1]->face, "Arial");             // none installed: the default stays
    EXPECT_EQ(fonts[1]->size, 12);
    EXPECT_EQ(fonts[1]->colour, 0xFFFFFFu);
    EXPECT_EQ(fonts[2]->category, "control_label"); // both are kept; look-ups find the first
    EXPECT_EQ(fonts[2]->size, 20);
    // Nothing carries over from the first entry of the same name, whose colour is 0x0000FF; a
    // colour not given is the default.
    EXPECT_EQ(fonts[2]->colour, 7368959u);
}

}  // namespace
}  // namespace tl::editor
