// Skin images and folders on disk: an image file with its optional mask
// ("knob_sm_mask.bmp") and descriptor ("knob_sm.txt"), and a whole skin
// folder read into the form a document stores.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "document/model/skin_info.h"

namespace tl::editor {

// Modes an image is asked for: a colour image, or a grey shape for tinting.
inline constexpr int32_t kImageColour = 1;
inline constexpr int32_t kImageTintShape = 2;

struct ImageLoad {
    std::unique_ptr<doc::CAnimBitmap> image;  // null when not loaded
    bool file_missing = false;                // no file at all: not worth a message
    std::string error;                        // why a file that exists was not loaded
};

// Loads path (a ".bmp" file) as the image called name. With a mask file,
// or a "transparent_pixel" line in the descriptor, the pixels become the
// premultiplied transparency buffer; otherwise they are plain colours. A
// tint shape keeps the plain colours, whose grey level is its coverage.
ImageLoad LoadImageFile(const std::filesystem::path& path, std::string_view name, int32_t mode);

// Whether an image name may be looked up on disk: a plain file name, never
// a path, so a document cannot make the panel read files elsewhere.
bool IsPlainImageName(std::string_view name);

// A skin folder as a document carries it, named name: every image of the
// folder (a ".bmp" that is not a mask, in name order) with its descriptor
// and transparency, and the font categories of its "global.txt". Null and
// a reason when the folder cannot be read or an image in it is damaged.
std::unique_ptr<doc::SkinInfo> ReadSkinFolder(const std::filesystem::path& folder, const std::string& name,
                                              std::string* error);

}  // namespace tl::editor
