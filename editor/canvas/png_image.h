// Pixel surfaces as PNG files: 8-bit RGB, written with stored (uncompressed)
// deflate blocks, which every PNG decoder reads and which needs no
// compression library. The reader takes back exactly that form, for
// comparing renders with reference pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/canvas/canvas.h"

namespace tl::editor {

std::vector<uint8_t> EncodePng(const SurfaceView& surface);

// A PNG as EncodePng writes it (RGB, 8 bits, stored blocks, no interlace).
// False and a reason for anything else.
bool DecodePng(const std::vector<uint8_t>& bytes, PixelSurface* out, std::string* error);

}  // namespace tl::editor
