// Text from the built-in glyphs: faces and sizes chosen by name, measures,
// alignment on the canvas, and a reference line of text.
#include <gtest/gtest.h>

#include "editor/canvas/canvas.h"
#include "editor/text/embedded_glyphs.h"
#include "editor/text/text_renderer.h"
#include "tests/editor/editor_test_support.h"

namespace tl::editor {
namespace {

// Checks the built-in text renderer: which glyph set a font request leads to, how wide and high a
// text measures, and where the canvas puts it. The alignment test compares the painted box,
// recovered from the surface by Ink, with the measured extent rather than with fixed pixel counts.
// The last test draws several faces and sizes and compares the whole picture with a stored one.
TEST(TextTest, FaceNamesPickAFaceAndSizesTheNearestSet) {
    struct Case {
        FontSpec font;
        const char* family;
        int size;
    };
    const Case cases[] = {
        {{"Arial", 12}, "DejaVu Sans", 12},
        {{"DejaVu Sans Bold", 11}, "DejaVu Sans Bold", 11},
        {{"Arial Black", 13}, "DejaVu Sans Bold", 13},
        {{"Courier New", 12}, "DejaVu Sans Mono", 12},
        {{"Lucida Console", 15}, "DejaVu Sans Mono", 14},  // 14 and 16 are nearest: the smaller
        {{"System", 0}, "DejaVu Sans", 12},               // no size: the usual one
        {{"Tahoma", 100}, "DejaVu Sans", 28},
        {{"", -3}, "DejaVu Sans", 12},
    };
    // A size beyond the sets goes to the nearest end, so 100 gives 28. Zero and negative sizes do
    // not follow that rule: they count as no size and give 12.
    for (const Case& c : cases) {
        const glyphs::GlyphSet& set = EmbeddedTextRenderer::SetFor(c.font);
        EXPECT_STREQ(set.family, c.family) << c.font.face;
        EXPECT_EQ(set.size, c.size) << c.font.face;
    }
}

TEST(TextTest, MeasuresAddAdvancesAndUnknownCharactersShowAsQuestionMarks) {
    const TextRenderer& text = DefaultTextRenderer();
    const FontSpec mono{"Courier New", 12};
    // In a fixed-width face the characters share one advance, so the widths below count
    // characters.
    const int32_t one = text.Measure(mono, "M").x;
    EXPECT_GT(one, 4);
    EXPECT_EQ(text.Measure(mono, "MMMM").x, 4 * one);
    EXPECT_EQ(text.Measure(mono, "\xE2\x99\xAF").x, one);         // one UTF-8 character (a sharp sign)
    EXPECT_EQ(text.Measure(mono, "\xE6\x97\xA5").x, one);         // no glyph: "?"
    // 0xB0 alone is a UTF-8 continuation byte with nothing to continue, so it is read as one
    // Latin-1 character.
    EXPECT_EQ(text.Measure(mono, "\xB0").x, one);                 // not UTF-8: Latin-1
    EXPECT_EQ(text.Measure(mono, "\xE2\x99").x, 2 * one);         // a cut sequence: two Latin-1 bytes
    EXPECT_EQ(text.Measure(mono, "").x, 0);
    const glyphs::GlyphSet& set = EmbeddedTextRenderer::SetFor(mono);
    // The height comes from the glyph set, not from the characters, so even an empty text is one
    // line high.
    EXPECT_EQ(text.Measure(mono, "").y, set.ascent + set.descent);
    EXPECT_GT(text.Measure({"Arial", 12}, "WWW").x, text.Measure({"Arial", 12}, "iii").x);
}

// The box of the pixels that differ from the background.
Rect Ink(const PixelSurface& s, Colour background) {
    // Starts inside out, so the first differing pixel sets all four sides: one at (3, 5) gives {3,
    // 5, 4, 6}, right and bottom exclusive. Without such a pixel the box stays {width, height, 0,
    // 0}.
    Rect box{s.width(), s.height(), 0, 0};
    for (int32_t y = 0; y < s.height(); ++y)
        for (int32_t x = 0; x < s.width(); ++x)
            if (s.at(x, y) != background) box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                                                 std::max(box.bottom, y + 1)};
    return box;
}

TEST(TextTest, AlignmentPlacesTheTextBox) {
    const TextRenderer& text = DefaultTextRenderer();
    const FontSpec font{"Arial", 16};
    const Point extent = text.Measure(font, "Hi");
    const int32_t ascent = text.Ascent(font);
    struct Case {
        uint32_t align;
        Point expected_top_left;  // of the text's box, for text_out at 50, 30
    };
    // Each expected corner is the anchor less a share of the extent: right takes off the full
    // width, centre half of it, bottom the full height and baseline only the ascent.
    const Case cases[] = {
        {kAlignLeft | kAlignTop, {50, 30}},
        {kAlignRight | kAlignTop, {50 - extent.x, 30}},
        {kAlignCentre | kAlignBottom, {50 - extent.x / 2, 30 - extent.y}},
        {kAlignLeft | kAlignBaseline, {50, 30 - ascent}},
    };
    for (const Case& c : cases) {
        PixelSurface surface(100, 60);
        Canvas canvas(surface.view(), &text);
        canvas.text_state().font = font;
        // White letters on a blue box: both differ from the surface's 0, so Ink takes in the whole
        // box and not just the letters.
        canvas.text_state().colour = Rgb(255, 255, 255);
        canvas.text_state().background = Rgb(0, 0, 255);
        canvas.text_state().transparent = false;
        canvas.text_state().align = c.align;
        canvas.text_out(50, 30, "Hi");
        // The opaque background fills exactly the text's box.
        const Rect box = Ink(surface, 0);
        EXPECT_EQ(box, (Rect{c.expected_top_left.x, c.expected_top_left.y, c.expected_top_left.x + extent.x,
                             c.expected_top_left.y + extent.y}))
            << c.align;
    }
}

TEST(TextTest, GoldenLinesOfText) {
    const TextRenderer& text = DefaultTextRenderer();
    PixelSurface surface(260, 80, Rgb(27, 30, 35));
    Canvas canvas(surface.view(), &text);
    canvas.text_state().transparent = true;
    struct Line {
        FontSpec font;
        Colour colour;
        const char* text;
    };
    const Line lines[] = {
        {{"DejaVu Sans", 11}, Rgb(201, 206, 214), "Cutoff  Resonance  0.75 Hz"},
        {{"DejaVu Sans Bold", 13}, Rgb(255, 164, 38), "FILTER \xE2\x80\x94 ENVELOPE"},
        {{"DejaVu Sans Mono", 12}, Rgb(140, 230, 160), "C#4 -12.5 dB \xC2\xB0 \xE2\x99\xAF\xE2\x99\xAD"},
        {{"Arial", 20}, Rgb(236, 238, 240), "Tonelathe gjpqy"},
    };
    int32_t y = 2;
    for (const Line& l : lines) {
        canvas.text_state().font = l.font;
        canvas.text_state().colour = l.colour;
        canvas.text_out(4, y, l.text);
        // Each line moves y down by its own measured height, so lines of different sizes do not
        // overlap.
        y += text.Measure(l.font, l.text).y;
    }
    test::ExpectMatchesGolden(surface, test::GoldenFolder("text"), "text_lines");
}

}  // namespace
}  // namespace tl::editor
