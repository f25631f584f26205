// The portable drawing layer: a software canvas over a 32-bit pixel surface.
// Visual code draws only through this class, never through a platform API;
// window backends copy the finished surface to the screen, so the same
// pixels appear on every platform and in headless renders.
//
// Like a device context it has a viewport origin (logical 0,0 lands on that
// surface point), a stack of clip rectangles and a text state. Every
// operation clips to the current clip and to the surface; blits also clip
// their source to the source image, so no size or origin read from a file
// can make them read or write outside a buffer.
//
// Threads: a canvas belongs to the thread that draws with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/canvas/geometry.h"

namespace tl::editor {

class TextRenderer;

// Pixels the canvas draws into: rows top to bottom, each pixel 0x00RRGGBB
// (in memory B, G, R, unused: the layout of a 32-bit Windows DIB and of an
// X11 24-bit image, so backends copy rows as they are).
struct SurfaceView {
    uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;  // pixels from one row to the next
};

constexpr uint32_t SurfacePixel(Colour c) { return RedOf(c) << 16 | GreenOf(c) << 8 | BlueOf(c); }
constexpr Colour ColourOfSurfacePixel(uint32_t p) { return Rgb((p >> 16) & 255, (p >> 8) & 255, p & 255); }

// A surface that owns its pixels.
class PixelSurface {
public:
    PixelSurface(int32_t width, int32_t height, Colour fill = 0);
    SurfaceView view() { return {pixels_.data(), width_, height_, width_}; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    Colour at(int32_t x, int32_t y) const { return ColourOfSurfacePixel(pixels_[size_t(y) * size_t(width_) + size_t(x)]); }
    const std::vector<uint32_t>& pixels() const { return pixels_; }

private:
    int32_t width_;
    int32_t height_;
    std::vector<uint32_t> pixels_;
};

// Image pixels in the form skins store them: 0xBBGGRR00 | t, where the
// colour is already multiplied by the opacity and t is the transparency
// (0 opaque, 255 clear). Plain images carry colours with t unused.
struct SkinPixels {
    const uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// One coverage byte per pixel (0 none, 255 full), rows top to bottom.
struct CoverageView {
    const uint8_t* coverage = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;  // bytes from one row to the next
};

// Text alignment bits, with the values a Windows device context uses.
enum TextAlign : uint32_t {
    kAlignLeft = 0,
    kAlignRight = 2,
    kAlignCentre = 6,
    kAlignTop = 0,
    kAlignBottom = 8,
    kAlignBaseline = 24,
};

// A font as visuals ask for it: a face name and a character height in pixels.
struct FontSpec {
    std::string face;
    int32_t size = 12;
    bool operator==(const FontSpec&) const = default;
};

struct TextState {
    FontSpec font{"System", 12};
    Colour colour = 0;
    Colour background = Rgb(255, 255, 255);
    bool transparent = false;  // false: text cells are filled with the background colour
    uint32_t align = kAlignLeft | kAlignTop;
};

class Canvas {
public:
    // text may be null for a canvas that never draws text.
    Canvas(SurfaceView surface, const TextRenderer* text);

    const SurfaceView& surface() const { return surface_; }
    const TextRenderer* text_renderer() const { return text_; }

    // Viewport origin: logical point p is drawn at surface point p + origin.
    Point origin() const { return origin_; }
    void set_origin(Point origin) { origin_ = origin; }
    void offset_origin(int32_t dx, int32_t dy) { origin_ = {origin_.x + dx, origin_.y + dy}; }

    // Narrows the clip to a logical rectangle until the matching pop.
    void push_clip(const Rect& logical);
    void pop_clip();
    // The current clip in logical coordinates (empty when nothing is drawable).
    Rect clip_box() const { return Offset(clip_, -origin_.x, -origin_.y); }
    // Whether any part of a logical rectangle lies inside the clip.
    bool rect_visible(const Rect& logical) const;

    // Shapes. Lines are one pixel wide and leave out their end point, so
    // polylines draw each joint once.
    void fill_rect(const Rect& r, Colour c);
    void set_pixel(int32_t x, int32_t y, Colour c);
    Colour pixel(int32_t x, int32_t y) const;  // logical; 0 outside the surface
    void line(Point from, Point to, Colour c);
    void polyline(const Point* points, size_t count, Colour c);
    void frame_rect(const Rect& r, Colour c);  // the one-pixel border inside r
    // Fills pixels whose centres lie inside the polygon (even-odd rule).
    void fill_polygon(const Point* points, size_t count, Colour c);

    // Blits of the part src_rect of an image to logical point dest.
    // Opaque: the colours as they are.
    void copy_pixels(const SkinPixels& image, const Rect& src_rect, Point dest);
    // With transparency t: 0 copies, 255 keeps the surface, anything
    // between gives colour + surface * t / 256 per component.
    void blend_pixels(const SkinPixels& image, const Rect& src_rect, Point dest);
    // Paints colour c weighted by coverage u: 255 sets c, 0 keeps the
    // surface, between gives (u * c + (256 - u) * surface) / 256.
    void tint_coverage(const CoverageView& shape, const Rect& src_rect, Point dest, Colour c);

    // Text with the current text state (see TextState); both do nothing
    // without a text renderer.
    TextState& text_state() { return text_state_; }
    void text_out(int32_t x, int32_t y, std::string_view text);
    Point text_extent(std::string_view text) const;

private:
    // Clips a blit to the source bounds and the clip: the surface rectangle
    // to write and the source point of its top-left corner.
    bool ClipBlit(int32_t src_width, int32_t src_height, const Rect& src_rect, Point dest, Rect* out, Point* src) const;
    uint32_t* Row(int32_t device_y) const { return surface_.pixels + size_t(device_y) * size_t(surface_.stride); }

    SurfaceView surface_;
    const TextRenderer* text_;
    Point origin_;
    Rect clip_;  // surface coordinates, always inside the surface
    std::vector<Rect> clip_stack_;
    TextState text_state_;
};

}  // namespace tl::editor
