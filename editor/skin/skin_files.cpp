/*
 * Turns image files on disk into document bitmaps, singly or a folder at a time. Each file goes
 * through ReadFile, which keeps an absent file apart from one that exists but cannot be used:
 * mask, descriptor and font file are optional, so absence is skipped while failure ends the load.
 * ReadSkinFolder lists the images, sorts them and runs LoadImageFile on each, and one bad image
 * discards the whole skin. Every pixel stored has its colour shifted up by eight bits and its
 * transparency in the low byte.
 */
#include "editor/skin/skin_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "editor/skin/bmp_reader.h"
#include "editor/skin/skin_descriptor.h"
#include "editor/text/text_renderer.h"

namespace tl::editor {

namespace {

// Skin files are small; anything larger than this is not one.
constexpr std::uintmax_t kMaxSkinFileBytes = 64u << 20;

enum class Read { Ok, Missing, Failed };

// Writes error only when it returns Failed, so callers may pass one error string to several reads.
Read ReadFile(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return Read::Missing;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || !std::filesystem::is_regular_file(status) || size > kMaxSkinFileBytes) {
        *error = path.string() + ": not a readable skin file";
        return Read::Failed;
    }
    std::ifstream in(path, std::ios::binary);
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        *error = path.string() + ": cannot be read";
        return Read::Failed;
    }
    return Read::Ok;
}

std::filesystem::path WithSuffix(const std::filesystem::path& path, const std::string& tail, size_t cut) {
    std::string text = path.string();
    // With a cut of 3, "knob_sm.bmp" becomes "knob_sm." and then "knob_sm.txt". The min keeps the
    // unsigned subtraction from wrapping when the path is shorter than the cut.
    return std::filesystem::path(text.substr(0, text.size() - std::min(cut, text.size())) + tail);
}

}  // namespace

bool IsPlainImageName(std::string_view name) {
    // The colon is refused because a Windows drive prefix such as "C:x" has no slash. Dots are
    // refused only as the whole name, so "a..b" passes.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string_view::npos;
}

ImageLoad LoadImageFile(const std::filesystem::path& path, std::string_view name, int32_t mode) {
    ImageLoad result;
    std::vector<uint8_t> bytes;
    switch (ReadFile(path, &bytes, &result.error)) {
        case Read::Missing: result.file_missing = true; return result;
        case Read::Failed: return result;
        case Read::Ok: break;
    }
    RgbImage colours;
    std::string why;
    if (!ReadBmp(bytes.data(), bytes.size(), &colours, &why)) {
        result.error = path.string() + ": " + why;
        return result;
    }

    // The mask: the image's path up to its last dot, then "_mask.bmp".
    RgbImage mask;
    bool has_mask = false;
    // A tint shape skips the mask here and the colour key further down, but its descriptor is
    // still read.
    if (mode != kImageTintShape) {
        const std::string text = path.string();
        const size_t dot = text.find_last_of('.');
        const std::filesystem::path mask_path((dot == std::string::npos ? text : text.substr(0, dot)) + "_mask.bmp");
        std::vector<uint8_t> mask_bytes;
        switch (ReadFile(mask_path, &mask_bytes, &result.error)) {
            case Read::Missing: break;
            case Read::Failed: return result;
            case Read::Ok:
                if (!ReadBmp(mask_bytes.data(), mask_bytes.size(), &mask, &why)) {
                    result.error = mask_path.string() + ": " + why;
                    return result;
                }
                // The blending loop uses one index for both pixel arrays, so the sizes must agree.
                if (mask.width != colours.width || mask.height != colours.height) {
                    result.error = mask_path.string() + ": the mask's size differs from its image's";
                    return result;
                }
                has_mask = true;
        }
    }

    auto image = std::make_unique<doc::CAnimBitmap>();
    image->name = std::string(name);
    image->width = colours.width;
    image->height = colours.height;
    // Defaults go in first, so an image without a descriptor file still has them.
    SetDescriptorDefaults(*image);
    // The descriptor: the image's path with its last three characters
    // replaced by "txt".
    std::vector<uint8_t> descriptor;
    DescriptorExtras extras;
    switch (ReadFile(WithSuffix(path, "txt", 3), &descriptor, &result.error)) {
        case Read::Missing: break;
        case Read::Failed: return result;
        case Read::Ok:
            extras = ApplyDescriptor(std::string_view(reinterpret_cast<const char*>(descriptor.data()), descriptor.size()),
                                     *image);
    }

    const size_t n = colours.pixels.size();
    image->pixels.resize(n);
    if (has_mask) {
        // Red of the mask is the transparency m (white clear, black opaque);
        // each component is multiplied by the opacity as (256 - m) / 256.
        image->buffer_flag = 1;
        for (size_t i = 0; i < n; ++i) {
            const Colour c = colours.pixels[i];
            const uint32_t m = RedOf(mask.pixels[i]);
            // A component of 200 with m = 128 gives 200 * 128 >> 8 = 100. Counting from 256 keeps
            // a colour exact at m = 0, and m = 255 still brings each component to 0.
            const Colour pre = Rgb((RedOf(c) * (256 - m)) >> 8, (GreenOf(c) * (256 - m)) >> 8, (BlueOf(c) * (256 - m)) >> 8);
            image->pixels[i] = pre << 8 | m;
        }
    } else if (extras.transparent_pixel && mode != kImageTintShape &&
               Contains({0, 0, colours.width, colours.height}, *extras.transparent_pixel)) {
        // A colour key: pixels of exactly that colour are clear.
        image->buffer_flag = 1;
        // The key colour is whatever the image holds at the named pixel; the bounds test above has
        // to pass before it is looked up.
        const Colour key = colours.at(extras.transparent_pixel->x, extras.transparent_pixel->y);
        // 255 is colour zero with full transparency, the same value the mask branch gives for m =
        // 255.
        for (size_t i = 0; i < n; ++i) image->pixels[i] = colours.pixels[i] == key ? 255u : colours.pixels[i] << 8;
    } else {
        image->buffer_flag = 0;
        for (size_t i = 0; i < n; ++i) image->pixels[i] = colours.pixels[i] << 8;
    }
    result.error.clear();
    result.image = std::move(image);
    return result;
}

std::unique_ptr<doc::SkinInfo> ReadSkinFolder(const std::filesystem::path& folder, const std::string& name,
                                              std::string* error) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // increment(ec) reports trouble through ec instead of throwing, and the check after the loop
    // turns it into an error.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path p = it->path();
        const std::string stem = p.stem().string();
        // Masks are left out because LoadImageFile finds them from their image. The length test
        // comes first so that size() - 5 cannot wrap.
        if (p.extension() == ".bmp" && !(stem.size() >= 5 && stem.compare(stem.size() - 5, 5, "_mask") == 0))
            files.push_back(p);
    }
    if (ec) {
        *error = folder.string() + ": " + ec.message();
        return nullptr;
    }
    // Directory order is unspecified; sorting gives the bitmaps the same order on each read.
    std::sort(files.begin(), files.end());
    auto skin = std::make_unique<doc::SkinInfo>();
    skin->name = name;
    for (const auto& file : files) {
        ImageLoad load = LoadImageFile(file, file.stem().string(), kImageColour);
        // A file that vanished after the listing comes back with an empty error, hence the
        // substitute text.
        if (!load.image) {
            *error = load.error.empty() ? file.string() + ": cannot be read" : load.error;
            return nullptr;
        }
        skin->bitmaps.push_back(std::move(load.image));
    }
    std::vector<uint8_t> global;
    switch (ReadFile(folder / "global.txt", &global, error)) {
        case Read::Missing: break;
        case Read::Failed: return nullptr;
        case Read::Ok:
            skin->fonts = ReadFontCategories(std::string_view(reinterpret_cast<const char*>(global.data()), global.size()),
                                             DefaultTextRenderer().Families());
    }
    return skin;
}

}  // namespace tl::editor
