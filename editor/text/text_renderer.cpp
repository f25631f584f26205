/*
 * Measures and draws text with prebuilt glyph bitmaps. SetFor turns the requested face and size
 * into one glyph set; Measure and Draw then decode the text with NextCodepoint and look each
 * character up with GlyphOf. Both step by the same advances, so a measured width is the distance
 * the pen moves when the whole text is drawn.
 */
#include "editor/text/text_renderer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

#include "editor/text/embedded_glyphs.h"

namespace tl::editor {

namespace {

using glyphs::GlyphRecord;
using glyphs::GlyphSet;

constexpr const char* kSans = "DejaVu Sans";
constexpr const char* kBold = "DejaVu Sans Bold";
constexpr const char* kMono = "DejaVu Sans Mono";

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Fixed-pitch words are tested first, so "Courier Bold" gets the mono face.
const char* FamilyFor(std::string_view face) {
    const std::string f = Lower(face);
    for (const char* word : {"mono", "courier", "console", "fixed", "terminal", "typewriter"})
        if (f.find(word) != std::string::npos) return kMono;
    for (const char* word : {"bold", "black", "heavy"})
        if (f.find(word) != std::string::npos) return kBold;
    return kSans;
}

// Next character of UTF-8 text; a byte that does not start a well-formed
// sequence stands for itself (Latin-1).
uint32_t NextCodepoint(std::string_view text, size_t* i) {
    const auto byte = [&](size_t k) -> uint32_t { return static_cast<unsigned char>(text[k]); };
    const uint32_t b0 = byte(*i);
    // C0 and C1 could only begin overlong forms and F5 upward lies beyond Unicode, so they count
    // as single bytes.
    const size_t extra = b0 >= 0xC2 && b0 < 0xE0 ? 1 : b0 >= 0xE0 && b0 < 0xF0 ? 2 : b0 >= 0xF0 && b0 < 0xF5 ? 3 : 0;
    if (extra > 0 && *i + extra < text.size()) {
        // The shift leaves 5, 4 or 3 payload bits of the lead byte. For C3 A9, 3 << 6 | 0x29 gives
        // E9.
        uint32_t cp = b0 & (0x3Fu >> extra);
        size_t k = 1;
        for (; k <= extra && (byte(*i + k) & 0xC0) == 0x80; ++k) cp = cp << 6 | (byte(*i + k) & 0x3F);
        if (k > extra) {
            *i += extra + 1;
            return cp;
        }
    }
    ++*i;
    return b0;
}

// The binary search needs the set's glyphs in ascending codepoint order.
const GlyphRecord* Find(const GlyphSet& set, uint32_t cp) {
    const GlyphRecord* end = set.glyphs + set.count;
    const GlyphRecord* g =
        std::lower_bound(set.glyphs, end, cp, [](const GlyphRecord& r, uint32_t c) { return r.codepoint < c; });
    return g != end && g->codepoint == cp ? g : nullptr;
}

// Measure and Draw dereference the result unchecked, so every set must hold a space and a question
// mark.
const GlyphRecord* GlyphOf(const GlyphSet& set, uint32_t cp) {
    if (const GlyphRecord* g = Find(set, cp)) return g;
    if (cp < 0x20) return Find(set, ' ');  // control characters take no ink
    return Find(set, '?');
}

}  // namespace

const GlyphSet& EmbeddedTextRenderer::SetFor(const FontSpec& font) {
    const std::string_view family = FamilyFor(font.face);
    // A size of zero or less asks for the usual size.
    const int32_t want = font.size > 0 ? font.size : 12;
    const GlyphSet* best = nullptr;
    for (const GlyphSet& set : glyphs::AllGlyphSets()) {
        if (family != set.family) continue;
        if (best == nullptr) {
            best = &set;
            continue;
        }
        const int32_t d = std::abs(int32_t(set.size) - want), bd = std::abs(int32_t(best->size) - want);
        // With sets of 10 and 14 and a wanted size of 12, both are 2 away and 10 wins, whichever
        // comes first.
        if (d < bd || (d == bd && set.size < best->size)) best = &set;
    }
    // Needs at least one set for each of the three families.
    return *best;
}

std::vector<std::string> EmbeddedTextRenderer::Families() const { return {kSans, kBold, kMono}; }

Point EmbeddedTextRenderer::Measure(const FontSpec& font, std::string_view text) const {
    const GlyphSet& set = SetFor(font);
    int32_t width = 0;
    for (size_t i = 0; i < text.size();) width += GlyphOf(set, NextCodepoint(text, &i))->advance;
    return {width, int32_t(set.ascent) + int32_t(set.descent)};
}

int32_t EmbeddedTextRenderer::Ascent(const FontSpec& font) const { return SetFor(font).ascent; }

void EmbeddedTextRenderer::Draw(Canvas& canvas, const FontSpec& font, std::string_view text, Point top_left,
                                Colour colour) const {
    const GlyphSet& set = SetFor(font);
    const int32_t baseline = top_left.y + set.ascent;
    const Rect clip = canvas.clip_box();
    int32_t pen = top_left.x;
    // Not cleared between glyphs, since each one overwrites the part handed to the canvas; a glyph
    // may not exceed 65536 pixels.
    std::array<uint8_t, 256 * 256> cell;  // one glyph's coverage, 8 bits a pixel
    for (size_t i = 0; i < text.size() && pen < clip.right;) {
        const GlyphRecord& g = *GlyphOf(set, NextCodepoint(text, &i));
        const Point at{pen + g.left, baseline - g.top};
        // The pen moves before the skip below, so blank or hidden glyphs still take up their
        // width.
        pen += g.advance;
        if (g.width == 0 || !canvas.rect_visible({at.x, at.y, at.x + g.width, at.y + g.height})) continue;
        const uint8_t* packed = set.coverage + g.offset;
        // Rows are padded to whole bytes at two pixels each: a width of 5 takes 3 bytes.
        const int32_t row_bytes = (g.width + 1) / 2;
        for (int32_t y = 0; y < g.height; ++y)
            for (int32_t x = 0; x < g.width; ++x) {
                const uint8_t b = packed[y * row_bytes + x / 2];
                // Even columns sit in the high four bits; times 17 spreads 0 to 15 over 0 to 255.
                cell[size_t(y) * g.width + size_t(x)] = uint8_t(((x & 1) ? (b & 15) : (b >> 4)) * 17);
            }
        canvas.tint_coverage({cell.data(), g.width, g.height, g.width}, {0, 0, g.width, g.height}, at, colour);
    }
}

const TextRenderer& DefaultTextRenderer() {
    static const EmbeddedTextRenderer renderer;
    return renderer;
}

}  // namespace tl::editor
