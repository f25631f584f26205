// Windows bitmap files as skins use them. A skin file comes from outside, so
// every size, offset, palette entry and bit depth is checked against the
// bytes present before a pixel is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/canvas/geometry.h"

namespace tl::editor {

// An image as opaque colours, rows top to bottom.
struct RgbImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<Colour> pixels;  // 0x00BBGGRR
    Colour at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The largest image a skin may hold, in pixels (and in either direction).
inline constexpr int64_t kMaxImagePixels = int64_t(1) << 26;
inline constexpr int32_t kMaxImageSide = 1 << 15;

// Reads uncompressed bitmaps of 1, 4, 8, 16, 24 and 32 bits per pixel
// (16 and 32 also with bit-field masks), bottom-up or top-down, with any of
// the usual header versions. False and a reason for anything else.
bool ReadBmp(const uint8_t* data, size_t size, RgbImage* image, std::string* error);

}  // namespace tl::editor
