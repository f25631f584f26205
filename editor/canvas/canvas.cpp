/*
 * Draws shapes, image blits and text into a 32-bit pixel buffer. Drawing calls take logical
 * coordinates, add the origin and cut the result to clip_ before touching a row, so the writes
 * rely on clip_ staying inside the surface. Lines and frames build on set_pixel and fill_rect,
 * while the image operations share ClipBlit for their bounds. Text is only positioned here; the
 * TextRenderer draws it back onto this canvas.
 */
#include "editor/canvas/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "editor/text/text_renderer.h"

namespace tl::editor {

namespace {

// Components of a surface pixel.
constexpr uint32_t SR(uint32_t p) { return (p >> 16) & 255; }
constexpr uint32_t SG(uint32_t p) { return (p >> 8) & 255; }
constexpr uint32_t SB(uint32_t p) { return p & 255; }
// Nothing is masked here: a component above 255 would spill into its neighbour, so callers pass
// values already limited to a byte.
constexpr uint32_t Pack(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

// A skin pixel's colour (0xBBGGRR00 | t) as a surface pixel.
constexpr uint32_t SurfaceOfSkin(uint32_t p) { return Pack((p >> 8) & 255, (p >> 16) & 255, p >> 24); }

}  // namespace

// Negative sizes become zero; the buffer can use the clamped members because they are declared
// before pixels_.
PixelSurface::PixelSurface(int32_t width, int32_t height, Colour fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(size_t(width_) * size_t(height_), SurfacePixel(fill)) {}

Canvas::Canvas(SurfaceView surface, const TextRenderer* text) : surface_(surface), text_(text) {
    // An unusable view is replaced by an empty one, which makes the clip empty too, so later
    // drawing has nothing to write to.
    if (surface_.pixels == nullptr || surface_.width < 0 || surface_.height < 0 || surface_.stride < surface_.width)
        surface_ = {};
    clip_ = {0, 0, surface_.width, surface_.height};
}

void Canvas::push_clip(const Rect& logical) {
    // Saved in surface coordinates, so moving the origin between push and pop does not disturb
    // what is restored.
    clip_stack_.push_back(clip_);
    clip_ = Intersect(clip_, Offset(logical, origin_.x, origin_.y));
    // Rectangles that miss each other intersect to an inverted one whose edges may lie off the
    // surface; zeroing it keeps clip_ inside.
    if (IsEmpty(clip_)) clip_ = {};
}

void Canvas::pop_clip() {
    if (clip_stack_.empty()) return;
    clip_ = clip_stack_.back();
    clip_stack_.pop_back();
}

bool Canvas::rect_visible(const Rect& logical) const {
    return !IsEmpty(Intersect(clip_, Offset(logical, origin_.x, origin_.y)));
}

void Canvas::fill_rect(const Rect& r, Colour c) {
    const Rect d = Intersect(clip_, Offset(r, origin_.x, origin_.y));
    if (IsEmpty(d)) return;
    const uint32_t p = SurfacePixel(c);
    for (int32_t y = d.top; y < d.bottom; ++y) std::fill(Row(y) + d.left, Row(y) + d.right, p);
}

void Canvas::set_pixel(int32_t x, int32_t y, Colour c) {
    // The sums are 64-bit so that a huge coordinate plus the origin cannot wrap round into the
    // clip.
    const int64_t dx = int64_t(x) + origin_.x, dy = int64_t(y) + origin_.y;
    if (dx >= clip_.left && dx < clip_.right && dy >= clip_.top && dy < clip_.bottom)
        Row(int32_t(dy))[dx] = SurfacePixel(c);
}

Colour Canvas::pixel(int32_t x, int32_t y) const {
    const int64_t dx = int64_t(x) + origin_.x, dy = int64_t(y) + origin_.y;
    // Tested against the surface, not the clip, so clipped-out pixels can still be read.
    if (dx < 0 || dx >= surface_.width || dy < 0 || dy >= surface_.height) return 0;
    return ColourOfSurfacePixel(Row(int32_t(dy))[dx]);
}

void Canvas::line(Point from, Point to, Colour c) {
    // A very long line (coordinates from a damaged file, say) is first cut
    // to the clip, so the walk below stays as short as what it can draw.
    constexpr int64_t kLong = 1 << 14;
    if (std::llabs(int64_t(to.x) - from.x) > kLong || std::llabs(int64_t(to.y) - from.y) > kLong) {
        const Rect box = clip_box();
        if (IsEmpty(box)) return;
        double t0 = 0, t1 = 1;
        const double x0 = from.x, y0 = from.y, ddx = double(to.x) - from.x, ddy = double(to.y) - from.y;
        // Each pair p, q is one side of the box, and the line is inside it where t * p <= q. t0
        // rises to the last entry and t1 falls to the first exit, so t0 > t1 is a miss. The box is
        // a pixel larger each way than the clip, so a cut end, which the walk leaves out, is not a
        // visible pixel.
        const double p[4] = {-ddx, ddx, -ddy, ddy};
        const double q[4] = {x0 - (box.left - 1), (box.right + 1) - x0, y0 - (box.top - 1), (box.bottom + 1) - y0};
        for (int i = 0; i < 4; ++i) {
            // Parallel to this side: there is nothing to divide by, and a negative q puts the
            // whole line outside.
            if (p[i] == 0) {
                if (q[i] < 0) return;
                continue;
            }
            const double r = q[i] / p[i];
            if (p[i] < 0) t0 = std::max(t0, r);
            else t1 = std::min(t1, r);
        }
        if (t0 > t1) return;
        from = {int32_t(std::lround(x0 + t0 * ddx)), int32_t(std::lround(y0 + t0 * ddy))};
        to = {int32_t(std::lround(x0 + t1 * ddx)), int32_t(std::lround(y0 + t1 * ddy))};
    }
    // Bresenham; the end point is left out.
    const int64_t dx = std::llabs(int64_t(to.x) - from.x), dy = -std::llabs(int64_t(to.y) - from.y);
    const int32_t sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1;
    // dy is held negative, so err weighs one axis against the other, and a single e2 serves both
    // tests, which allows a diagonal step. From 0,0 to 3,1 err starts at 2 and the pixels set are
    // 0,0, then 1,0, then 2,1.
    int64_t err = dx + dy;
    int32_t x = from.x, y = from.y;
    while (x != to.x || y != to.y) {
        set_pixel(x, y, c);
        const int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void Canvas::polyline(const Point* points, size_t count, Colour c) {
    for (size_t i = 1; i < count; ++i) line(points[i - 1], points[i], c);
}

void Canvas::frame_rect(const Rect& r, Colour c) {
    if (IsEmpty(r)) return;
    fill_rect({r.left, r.top, r.right, r.top + 1}, c);
    fill_rect({r.left, r.bottom - 1, r.right, r.bottom}, c);
    // The sides skip the corner rows already filled; in a rectangle 4 wide and 3 high at 0,0 they
    // cover only row 1.
    fill_rect({r.left, r.top + 1, r.left + 1, r.bottom - 1}, c);
    fill_rect({r.right - 1, r.top + 1, r.right, r.bottom - 1}, c);
}

void Canvas::fill_polygon(const Point* points, size_t count, Colour c) {
    if (count < 3) return;
    int32_t top = points[0].y, bottom = points[0].y;
    for (size_t i = 1; i < count; ++i) {
        top = std::min(top, points[i].y);
        bottom = std::max(bottom, points[i].y);
    }
    const Rect clip = clip_box();
    top = std::max(top, clip.top);
    bottom = std::min(bottom, clip.bottom);
    const uint32_t p = SurfacePixel(c);
    std::vector<double> crossings;
    for (int32_t y = top; y < bottom; ++y) {
        const double yc = y + 0.5;
        crossings.clear();
        for (size_t i = 0; i < count; ++i) {
            const Point a = points[i], b = points[(i + 1) % count];
            // An edge counts only when its ends lie on different sides of the row's centre, which
            // skips horizontal edges (no division by zero) and makes the number of crossings even.
            // For the triangle 0,0 4,0 0,4 row 0 crosses at 0 and 3.5 and fills pixels 0 to 2.
            if ((a.y <= yc) == (b.y <= yc)) continue;
            crossings.push_back(a.x + (yc - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y));
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
            // Pixels whose centre x + 0.5 lies in [x0, x1).
            const double x0 = std::max(std::ceil(crossings[i] - 0.5), double(clip.left));
            const double x1 = std::min(std::ceil(crossings[i + 1] - 0.5), double(clip.right));
            if (x0 >= x1) continue;
            uint32_t* row = Row(y + origin_.y);
            std::fill(row + int32_t(x0) + origin_.x, row + int32_t(x1) + origin_.x, p);
        }
    }
}

bool Canvas::ClipBlit(int32_t src_width, int32_t src_height, const Rect& src_rect, Point dest, Rect* out,
                      Point* src) const {
    // The source rectangle within the image, the destination moved with it.
    const Rect s = Intersect(src_rect, {0, 0, std::max(src_width, 0), std::max(src_height, 0)});
    if (IsEmpty(s)) return false;
    // Where the source was cut on the left or top, the destination moves by the same amount. With
    // src_rect starting at -2 and dest.x 10 (origin 0), the first real column lands at 12; if the
    // clip starts at 15, src->x becomes 3.
    const int64_t dl = int64_t(dest.x) + origin_.x + (s.left - int64_t(src_rect.left));
    const int64_t dt = int64_t(dest.y) + origin_.y + (s.top - int64_t(src_rect.top));
    const int64_t left = std::max<int64_t>(dl, clip_.left), top = std::max<int64_t>(dt, clip_.top);
    const int64_t right = std::min<int64_t>(dl + s.width(), clip_.right);
    const int64_t bottom = std::min<int64_t>(dt + s.height(), clip_.bottom);
    if (left >= right || top >= bottom) return false;
    *out = {int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
    *src = {int32_t(s.left + (left - dl)), int32_t(s.top + (top - dt))};
    return true;
}

void Canvas::copy_pixels(const SkinPixels& image, const Rect& src_rect, Point dest) {
    Rect d;
    Point s;
    if (image.pixels == nullptr || !ClipBlit(image.width, image.height, src_rect, dest, &d, &s)) return;
    for (int32_t y = d.top; y < d.bottom; ++y) {
        const uint32_t* from = image.pixels + size_t(s.y + (y - d.top)) * size_t(image.width) + size_t(s.x);
        uint32_t* to = Row(y);
        for (int32_t x = d.left; x < d.right; ++x) to[x] = SurfaceOfSkin(*from++);
    }
}

void Canvas::blend_pixels(const SkinPixels& image, const Rect& src_rect, Point dest) {
    Rect d;
    Point s;
    if (image.pixels == nullptr || !ClipBlit(image.width, image.height, src_rect, dest, &d, &s)) return;
    for (int32_t y = d.top; y < d.bottom; ++y) {
        const uint32_t* from = image.pixels + size_t(s.y + (y - d.top)) * size_t(image.width) + size_t(s.x);
        uint32_t* to = Row(y);
        for (int32_t x = d.left; x < d.right; ++x) {
            const uint32_t v = *from++;
            const uint32_t t = v & 255;
            if (t == 0) {
                to[x] = SurfaceOfSkin(v);
            } else if (t != 255) {
                // A stored colour brighter than its opacity allows (a damaged
                // image) saturates instead of wrapping into another colour.
                const uint32_t q = to[x];
                // The stored colour already carries its opacity, so only the surface is scaled: 64
                // stored with t 128 over 200 gives 64 + 100 = 164.
                const uint32_t r = std::min<uint32_t>(((v >> 8) & 255) + ((SR(q) * t) >> 8), 255);
                const uint32_t g = std::min<uint32_t>(((v >> 16) & 255) + ((SG(q) * t) >> 8), 255);
                const uint32_t b = std::min<uint32_t>((v >> 24) + ((SB(q) * t) >> 8), 255);
                to[x] = Pack(r, g, b);
            }
        }
    }
}

void Canvas::tint_coverage(const CoverageView& shape, const Rect& src_rect, Point dest, Colour c) {
    Rect d;
    Point s;
    if (shape.coverage == nullptr || shape.stride < shape.width ||
        !ClipBlit(shape.width, shape.height, src_rect, dest, &d, &s))
        return;
    const uint32_t cr = RedOf(c), cg = GreenOf(c), cb = BlueOf(c), solid = SurfacePixel(c);
    for (int32_t y = d.top; y < d.bottom; ++y) {
        const uint8_t* from = shape.coverage + size_t(s.y + (y - d.top)) * size_t(shape.stride) + size_t(s.x);
        uint32_t* to = Row(y);
        for (int32_t x = d.left; x < d.right; ++x) {
            const uint32_t u = *from++;
            // Full coverage is set directly, because the weighted form would keep 1/256 of the
            // surface.
            if (u == 255) {
                to[x] = solid;
            } else if (u != 0) {
                // The weights add up to 256, so no component can exceed 255 and no clamp is
                // needed: coverage 128 of 200 over 100 gives 150.
                const uint32_t q = to[x];
                to[x] = Pack((u * cr + (256 - u) * SR(q)) >> 8, (u * cg + (256 - u) * SG(q)) >> 8,
                             (u * cb + (256 - u) * SB(q)) >> 8);
            }
        }
    }
}

void Canvas::text_out(int32_t x, int32_t y, std::string_view text) {
    if (text_ == nullptr) return;
    const TextState& st = text_state_;
    const Point extent = text_->Measure(st.font, text);
    // The alignment picks which point of the text's box lies at x, y.
    int32_t left = x, top = y;
    // The centre value contains the right bit, and the baseline value the bottom bit, so the
    // combined ones are compared whole and tested first. A width of 30 at x 100 starts at 85 when
    // centred and at 70 when right-aligned.
    if ((st.align & kAlignCentre) == kAlignCentre)
        left = x - extent.x / 2;
    else if (st.align & kAlignRight)
        left = x - extent.x;
    if ((st.align & kAlignBaseline) == kAlignBaseline)
        top = y - text_->Ascent(st.font);
    else if (st.align & kAlignBottom)
        top = y - extent.y;
    if (!st.transparent) fill_rect({left, top, left + extent.x, top + extent.y}, st.background);
    text_->Draw(*this, st.font, text, {left, top}, st.colour);
}

Point Canvas::text_extent(std::string_view text) const {
    return text_ ? text_->Measure(text_state_.font, text) : Point{};
}

}  // namespace tl::editor
