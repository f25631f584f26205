// What visuals ask of a skin: images by name (loaded from the skin folders
// when the skin does not carry them), font categories, and the drawing of
// images onto a canvas with their transparency or as tinted shapes.
//
// Skins live in the process-wide registry (doc::SkinManager); images and
// categories found or loaded here stay in their skin for the registry's
// life, so a visual may keep a pointer to them while it holds the registry.
//
// Threads: the user-interface threads; the registry serialises its lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "document/model/skin_info.h"
#include "editor/canvas/canvas.h"

namespace tl::editor {

// The skin's image called name. Not in the skin: loaded from the skin's
// folder, else from the "default" folder, and added to the skin; when both
// fail the user is told and the result is null. An embedded image is
// always found in the skin, so a plug-in needs no files.
const doc::CSkinBitmap* get_bitmap(const doc::SkinInfo* skin, std::string_view name, int32_t mode);

// Copies the part (source x, y, width, height) of the image to x, y with
// its transparency; an image without pixels draws nothing (the user is told
// once). Every coordinate is clipped to the image and the canvas.
void draw(const doc::CSkinBitmap& image, Canvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height,
          int32_t source_x, int32_t source_y);
// The same part with its colours as they are, transparency ignored.
void draw_opaque(const doc::CSkinBitmap& image, Canvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height,
                 int32_t source_x, int32_t source_y);
// Paints colour over the part, weighted by each pixel's grey level
// ((red + green + blue) / 3) as its coverage.
void draw_tinted(const doc::CSkinBitmap& image, Canvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height,
                 int32_t source_x, int32_t source_y, Colour colour);

// The skin's font category (read from the skins folder's "global.txt" too),
// or the built-in one: face "System", size 12, white.
const doc::SkinFontInfo& get_font_info(const doc::SkinInfo* skin, std::string_view category);

// The font that draws a category, after generic family names are replaced
// ("sans-serif" by "Arial", ...), and its average character size: the mean
// of the widths of "8" and "M", and of their heights. Cached by face and
// size; at most eleven fonts are kept, the oldest leaving first.
struct CachedFont {
    FontSpec font;
    Point char_size;
};
CachedFont get_font(const doc::SkinFontInfo& info);
inline Point get_char_size(const doc::SkinFontInfo& info) { return get_font(info).char_size; }
// Faces and sizes the cache holds, newest first (for tests).
std::vector<FontSpec> CachedFonts();

// Sets the canvas up for text in a category: its font and colour, a
// transparent background and the alignment; returns the state to restore.
TextState begin_text(const doc::SkinInfo* skin, Canvas& canvas, std::string_view category, uint32_t align);
void end_text(Canvas& canvas, const TextState& saved);

}  // namespace tl::editor
