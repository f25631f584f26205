// Points, rectangles and colours of the panel's drawing. Rectangles are
// half-open: right and bottom lie just outside.
#pragma once

#include <algorithm>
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

inline Rect Offset(const Rect& r, int32_t dx, int32_t dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

inline bool Contains(const Rect& r, Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The rectangle moved so that its top-left corner is 0,0.
inline Rect AtOrigin(const Rect& r) { return {0, 0, r.right - r.left, r.bottom - r.top}; }

}  // namespace tl::editor
