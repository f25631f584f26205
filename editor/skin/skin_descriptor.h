// The two text files of a skin folder: an image's descriptor (knob_sm.txt
// beside knob_sm.bmp: control type, frame size, handle, ranges, mouse
// response) and the skin's "global.txt" (its font categories).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/model/skin_info.h"
#include "editor/canvas/geometry.h"

namespace tl::editor {

// Geometry defaults of an image that has no descriptor line for them.
void SetDescriptorDefaults(doc::CAnimBitmap& image);

// What a descriptor says beyond the image's geometry.
struct DescriptorExtras {
    bool frame_size_given = false;
    std::optional<Point> transparent_pixel;  // the colour key's position
};

// Applies a descriptor's lines to the image, whose width and height must be
// set. Frame sizes of zero or less are ignored (the whole image stays one
// frame); a frame taller than the image gives a last frame index of 0.
DescriptorExtras ApplyDescriptor(std::string_view text, doc::CAnimBitmap& image);

// The font categories of a "global.txt". A "font-family" line takes the
// first of its faces that is one of installed_families (any case).
std::vector<std::unique_ptr<doc::SkinFontInfo>> ReadFontCategories(std::string_view text,
                                                                   const std::vector<std::string>& installed_families);

}  // namespace tl::editor
