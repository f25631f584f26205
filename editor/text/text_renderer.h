// Text for the panel: measuring and drawing a line of text in a face, size
// and colour. Visual code reaches it through the canvas's text state.
//
// The built-in renderer draws anti-aliased glyphs from bitmaps that are part
// of the plug-in (the DejaVu faces), so text looks the same on every platform
// and in headless renders. Any face name is accepted: names that suggest a
// fixed-pitch face get the mono face, names that say bold the bold face, all
// others the sans face. Texts are UTF-8; bytes that are not UTF-8 are taken
// as Latin-1 characters; characters without a glyph show as "?".
//
// Threads: any; the renderer holds no mutable state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/canvas/canvas.h"

namespace tl::editor {

namespace glyphs {
struct GlyphSet;
}

class TextRenderer {
public:
    virtual ~TextRenderer() = default;
    // Font families a skin may name to pick a face.
    virtual std::vector<std::string> Families() const = 0;
    // Width of the text and height of a line.
    virtual Point Measure(const FontSpec& font, std::string_view text) const = 0;
    // Rows from the top of a line to its baseline.
    virtual int32_t Ascent(const FontSpec& font) const = 0;
    // Draws with the top-left corner of the line at top_left (logical).
    virtual void Draw(Canvas& canvas, const FontSpec& font, std::string_view text, Point top_left,
                      Colour colour) const = 0;
};

class EmbeddedTextRenderer final : public TextRenderer {
public:
    std::vector<std::string> Families() const override;
    Point Measure(const FontSpec& font, std::string_view text) const override;
    int32_t Ascent(const FontSpec& font) const override;
    void Draw(Canvas& canvas, const FontSpec& font, std::string_view text, Point top_left,
              Colour colour) const override;

    // The glyph set that draws a font: the face chosen by name, the nearest
    // size (the smaller one on a tie).
    static const glyphs::GlyphSet& SetFor(const FontSpec& font);
};

// The process's text renderer.
const TextRenderer& DefaultTextRenderer();

}  // namespace tl::editor
