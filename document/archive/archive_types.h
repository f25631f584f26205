// Plain compound values of the archive encoding.
#pragma once

#include <cstdint>

namespace tl {

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

struct PointPair {
    int32_t x = 0, y = 0;
    bool operator==(const PointPair&) const = default;
};

}  // namespace tl
