/*
 * Finds a skin's images and font categories, and draws with them on a canvas. Both lookups ask the
 * registry and fall back on the skins folder: images are read when first missed, categories
 * through a loader handed to the registry. The draw functions first check that the image has its
 * pixels, then pass the canvas a view of them or a coverage map made from them. Text setup goes
 * from category to font description to a cached, measured font. That cache and the set of images
 * already reported are shared by the whole process, under a lock each.
 */
#include "editor/skin/skin.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

#include "document/model/skin_manager.h"
#include "editor/editor_messages.h"
#include "editor/skin/skin_descriptor.h"
#include "editor/skin/skin_files.h"
#include "editor/text/text_renderer.h"

namespace tl::editor {

namespace {

void Tell(const std::string& text, MessageIcon icon = MessageIcon::None) { ShowMessage(text, icon); }

// The folder of a skin: the skins folder and the skin's name, except that
// the skin "global" is the skins folder itself.
std::filesystem::path FolderOf(const std::filesystem::path& skins, const std::string& skin_name) {
    // Going through u8string makes the path read the name as UTF-8 and not in the platform's
    // narrow encoding.
    return skin_name == "global" ? skins : skins / std::filesystem::path(std::u8string(skin_name.begin(), skin_name.end()));
}

// A skin name is used as a folder name only when it is one.
bool IsPlainFolderName(const std::string& name) { return IsPlainImageName(name); }

// The pixel count must match the size exactly, because draw_tinted indexes the pixels by row and
// column without further checks.
bool HasPixels(const doc::CSkinBitmap& image) {
    return image.width > 0 && image.height > 0 && image.pixels.size() == size_t(image.width) * size_t(image.height);
}

// Images without pixels are reported once each: drawing runs inside a
// paint, where a message on every repaint would never end.
bool CheckDrawable(const doc::CSkinBitmap& image) {
    if (HasPixels(image)) return true;
    static std::mutex lock;
    static std::set<const doc::CSkinBitmap*> told;
    bool first;
    {
        std::lock_guard hold(lock);
        // insert tells whether the address is new. The lock is released before Tell, so a message
        // that leads to another paint cannot block on it.
        first = told.insert(&image).second;
    }
    if (first) Tell("ERROR: trying to draw non initialised bmp");
    return false;
}

SkinPixels PixelsOf(const doc::CSkinBitmap& image) { return {image.pixels.data(), image.width, image.height}; }

}  // namespace

// A null skin or no current registry gives null without a message. An image taken from the
// "default" folder is added to the skin that asked, not to the skin "default".
const doc::CSkinBitmap* get_bitmap(const doc::SkinInfo* skin, std::string_view name, int32_t mode) {
    doc::SkinManager* manager = doc::SkinManager::Current();
    if (skin == nullptr || manager == nullptr) return nullptr;
    if (const doc::CSkinBitmap* found = manager->FindImage(*skin, name)) return found;

    const std::filesystem::path skins = manager->skins_folder();
    const std::string file_name = std::string(name) + ".bmp";
    const std::filesystem::path file_part(std::u8string(file_name.begin(), file_name.end()));
    // The closing message names this path when no folder gets tried, which happens with an empty
    // skins folder or a name that is not a plain one.
    std::filesystem::path tried = std::filesystem::path("default") / file_part;
    if (!skins.empty() && IsPlainImageName(name)) {
        for (const std::string& folder : {skin->name, std::string("default")}) {
            // A skin whose name cannot be a folder name goes straight on to "default". "global" is
            // let through because FolderOf does not use it as a folder name.
            if (!IsPlainFolderName(folder) && folder != "global") continue;
            tried = FolderOf(skins, folder) / file_part;
            ImageLoad load = LoadImageFile(tried, name, mode);
            if (load.image) return manager->AddImage(*skin, std::move(load.image));
            // A missing file stays silent, since the next folder may have it. A file that is there
            // but fails to load is reported, and the search still goes on.
            if (!load.file_missing) Tell(load.error, MessageIcon::Exclamation);
            if (folder == "default") break;  // "default" is tried once, even for the skin "default"
        }
    }
    Tell("Error Loading Standard Skin.  You may need to check this file exists: " + tried.string());
    return nullptr;
}

void draw(const doc::CSkinBitmap& image, Canvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height,
          int32_t source_x, int32_t source_y) {
    if (!CheckDrawable(image)) return;
    const Rect source = RectAt(source_x, source_y, width, height);
    if (image.has_transparency())
        canvas.blend_pixels(PixelsOf(image), source, {x, y});
    else
        canvas.copy_pixels(PixelsOf(image), source, {x, y});
}

void draw_opaque(const doc::CSkinBitmap& image, Canvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height,
                 int32_t source_x, int32_t source_y) {
    if (!CheckDrawable(image)) return;
    canvas.copy_pixels(PixelsOf(image), RectAt(source_x, source_y, width, height), {x, y});
}

void draw_tinted(const doc::CSkinBitmap& image, Canvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height,
                 int32_t source_x, int32_t source_y, Colour colour) {
    if (!CheckDrawable(image)) return;
    // Coverage of the part that can show: the source clipped to the image.
    const Rect wanted = RectAt(source_x, source_y, width, height);
    // With source_x = -4, a width of 10 and an image 20 wide, the part covers columns 0 to 5 and
    // lands at x + 4.
    const Rect part = Intersect(wanted, {0, 0, image.width, image.height});
    if (IsEmpty(part)) return;
    std::vector<uint8_t> coverage(size_t(part.width()) * size_t(part.height()));
    for (int32_t row = part.top; row < part.bottom; ++row)
        for (int32_t col = part.left; col < part.right; ++col) {
            const uint32_t p = image.pixels[size_t(row) * size_t(image.width) + size_t(col)];
            // The three colours sit in the upper bytes and the lowest byte takes no part. Their
            // sum is at most 765, so a third of it fits in a byte.
            coverage[size_t(row - part.top) * size_t(part.width()) + size_t(col - part.left)] =
                uint8_t((((p >> 8) & 255) + ((p >> 16) & 255) + (p >> 24)) / 3);
        }
    // Where the part lands: x, y moved as far as the source was cut.
    const Point at{ClampCoordinate(int64_t(x) + part.left - source_x), ClampCoordinate(int64_t(y) + part.top - source_y)};
    // The coverage holds just the clipped part, so its source rectangle starts at the origin and
    // its row length is the part's width.
    canvas.tint_coverage({coverage.data(), part.width(), part.height(), part.width()}, AtOrigin(part), at, colour);
}

// The reference is to the static fallback or to an entry the registry owns, so callers neither
// copy nor free it.
const doc::SkinFontInfo& get_font_info(const doc::SkinInfo* skin, std::string_view category) {
    static const doc::SkinFontInfo fallback = [] {
        doc::SkinFontInfo f;
        f.face = "System";
        f.size = 12;
        f.colour = 0xFFFFFF;
        return f;
    }();
    doc::SkinManager* manager = doc::SkinManager::Current();
    if (skin == nullptr || manager == nullptr) return fallback;
    // Fetched before the loader is made, because the loader may not ask the registry for it.
    const std::filesystem::path skins = manager->skins_folder();
    manager->TakeFolderFontsOnce(*skin, [&] {
        // A skin's categories on disk: "global.txt" in the skins folder,
        // else in its "default" folder. (This runs under the registry's
        // lock: nothing here may call the registry.)
        std::vector<std::unique_ptr<doc::SkinFontInfo>> fonts;
        if (skins.empty()) return fonts;
        // The first file that opens is the whole answer, even if it holds no category; the two are
        // not merged.
        for (const std::filesystem::path& file : {skins / "global.txt", skins / "default" / "global.txt"}) {
            std::ifstream in(file, std::ios::binary);
            if (!in) continue;
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return ReadFontCategories(text, DefaultTextRenderer().Families());
        }
        return fonts;
    });
    const doc::SkinFontInfo* found = manager->FindFont(*skin, category);
    return found ? *found : fallback;
}

namespace {

std::mutex g_font_lock;
std::deque<CachedFont> g_fonts;  // newest first
constexpr size_t kFontCacheKeeps = 10;  // a miss with more than this evicts the oldest

// Generic family names as a desktop resolves them.
std::string ResolveFace(const std::string& face) {
    if (face == "serif") return "Times New Roman";
    if (face == "sans-serif") return "Arial";
    if (face == "cursive") return "Zapf-Chancery";
    if (face == "fantasy") return "Western";
    if (face == "monospace") return "Courier New";
    return face;
}

}  // namespace

// Returns a copy, so a later eviction cannot take the font away from a caller. A hit does not move
// its entry to the front, so age counts from creation and not from last use.
CachedFont get_font(const doc::SkinFontInfo& info) {
    std::lock_guard hold(g_font_lock);
    // The resolved faces are compared, so "sans-serif" and "Arial" at the same size share one
    // entry.
    for (const CachedFont& f : g_fonts)
        if (f.font.size == info.size && f.font.face == ResolveFace(info.face)) return f;
    // With eleven fonts held, one leaves before the new one enters; with ten, none leaves and the
    // list grows to eleven.
    if (g_fonts.size() > kFontCacheKeeps) g_fonts.pop_back();
    CachedFont made;
    made.font = {ResolveFace(info.face), info.size};
    const TextRenderer& text = DefaultTextRenderer();
    const Point eight = text.Measure(made.font, "8"), em = text.Measure(made.font, "M");
    made.char_size = {(eight.x + em.x) / 2, (em.y + eight.y) / 2};
    g_fonts.push_front(made);
    return made;
}

std::vector<FontSpec> CachedFonts() {
    std::lock_guard hold(g_font_lock);
    std::vector<FontSpec> out;
    for (const CachedFont& f : g_fonts) out.push_back(f.font);
    return out;
}

TextState begin_text(const doc::SkinInfo* skin, Canvas& canvas, std::string_view category, uint32_t align) {
    // This must be a copy taken before the changes below, which write to the canvas's own state
    // through a reference.
    const TextState saved = canvas.text_state();
    const doc::SkinFontInfo& info = get_font_info(skin, category);
    TextState& st = canvas.text_state();
    st.font = get_font(info).font;
    st.colour = info.colour;
    st.transparent = true;
    st.align = align;
    return saved;
}

// Puts back the whole state, including whatever the caller changed after begin_text. Nested pairs
// must therefore end in reverse order.
void end_text(Canvas& canvas, const TextState& saved) { canvas.text_state() = saved; }

}  // namespace tl::editor
