// libFuzzer target: skin files from outside. The input is a bitmap file and
// a text (the first two bytes give the bitmap's length): the bitmap must be
// read or refused, the text applied as the image's descriptor and read as a
// "global.txt", and then every frame, the handle and the line pieces that
// the descriptor names are drawn, which must never read or write outside
// the image or the canvas.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "document/model/skin_info.h"
#include "editor/canvas/canvas.h"
#include "editor/skin/bmp_reader.h"
#include "editor/skin/skin.h"
#include "editor/skin/skin_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tl::editor;
    if (size < 2) return 0;
    const size_t bmp_size = std::min<size_t>(size_t(data[0]) | size_t(data[1]) << 8, size - 2);
    const uint8_t* bmp = data + 2;
    const std::string_view text(reinterpret_cast<const char*>(bmp + bmp_size), size - 2 - bmp_size);

    RgbImage colours;
    std::string error;
    tl::doc::CAnimBitmap image;
    if (ReadBmp(bmp, bmp_size, &colours, &error)) {
        image.width = colours.width;
        image.height = colours.height;
        image.buffer_flag = 1;
        for (size_t i = 0; i < colours.pixels.size(); ++i) image.pixels.push_back(colours.pixels[i] << 8 | (i & 255));
    } else {
        image.width = 7;
        image.height = 5;
        image.pixels.assign(35, 0x80808080u);
    }
    SetDescriptorDefaults(image);
    ApplyDescriptor(text, image);
    (void)ReadFontCategories(text, {"DejaVu Sans", "DejaVu Sans Mono"});

    PixelSurface surface(48, 40);
    Canvas canvas(surface.view(), nullptr);
    const int32_t fw = image.frame_size.x, fh = image.frame_size.y;
    for (int64_t frame : {int64_t(0), int64_t(image.last_frame), int64_t(image.last_frame) + 1, int64_t(-1)})
        draw(image, canvas, 2, 2, fw, fh, 0, ClampCoordinate(frame * fh));
    const tl::Rect h = image.handle_rect;
    draw(image, canvas, image.range_low, h.top, ClampCoordinate(int64_t(h.right) - h.left),
         ClampCoordinate(int64_t(h.bottom) - h.top), h.left, h.top);
    draw_tinted(image, canvas, -3, image.range_high, fw, fh, image.segment_count, 0, 0xFF8000);
    draw_opaque(image, canvas, image.segment_count, -1, image.width, image.height, fw, fh);
    return 0;
}
