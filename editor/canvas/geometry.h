// Points, rectangles and colours of the panel's drawing. Rectangles are
// half-open: right and bottom lie just outside.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

#include "document/archive/archive_types.h"

namespace tl::editor {

using tl::Rect;

struct Point {
    int32_t x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

// A colour as skins and fonts store it: 0x00BBGGRR.
using Colour = uint32_t;

constexpr Colour Rgb(uint32_t r, uint32_t g, uint32_t b) { return (r & 255) | (g & 255) << 8 | (b & 255) << 16; }
constexpr uint32_t RedOf(Colour c) { return c & 255; }
constexpr uint32_t GreenOf(Colour c) { return (c >> 8) & 255; }
constexpr uint32_t BlueOf(Colour c) { return (c >> 16) & 255; }

inline bool IsEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

inline Rect Intersect(const Rect& a, const Rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// The smallest rectangle holding both; an empty one counts as nothing.
inline Rect Union(const Rect& a, const Rect& b) {
    if (IsEmpty(a)) return b;
    if (IsEmpty(b)) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Coordinates from outside (documents, descriptors) are held within this
// range, so that no sum of a few of them overflows.
inline constexpr int32_t kCoordinateLimit = 1 << 24;

constexpr int32_t ClampCoordinate(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, -kCoordinateLimit, kCoordinateLimit));
}

inline Rect ClampRect(const Rect& r) {
    return {ClampCoordinate(r.left), ClampCoordinate(r.top), ClampCoordinate(r.right), ClampCoordinate(r.bottom)};
}

// The rectangle x, y, width, height, computed without overflow.
inline Rect RectAt(int32_t x, int32_t y, int32_t width, int32_t height) {
    return {x, y, int32_t(std::clamp<int64_t>(int64_t(x) + width, INT32_MIN, INT32_MAX)),
            int32_t(std::clamp<int64_t>(int64_t(y) + height, INT32_MIN, INT32_MAX))};
}

// Moves a rectangle, saturating at the limits of 32 bits.
inline Rect Offset(const Rect& r, int32_t dx, int32_t dy) {
    auto add = [](int32_t a, int32_t b) { return int32_t(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX)); };
    return {add(r.left, dx), add(r.top, dy), add(r.right, dx), add(r.bottom, dy)};
}

inline bool Contains(const Rect& r, Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The rectangle moved so that its top-left corner is 0,0.
inline Rect AtOrigin(const Rect& r) {
    return {0, 0, int32_t(std::clamp<int64_t>(int64_t(r.right) - r.left, INT32_MIN, INT32_MAX)),
            int32_t(std::clamp<int64_t>(int64_t(r.bottom) - r.top, INT32_MIN, INT32_MAX))};
}

}  // namespace tl::editor
