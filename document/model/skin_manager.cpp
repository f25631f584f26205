/*
 * Keeps one process-wide registry of skins, created by the first Acquire and destroyed by the
 * Release that brings the use count to zero. Documents add skins through Register, and look-ups
 * return plain pointers into the list. The public methods take g_lock themselves, while FindLocked
 * and Owned expect it to be held already. The mutex is not recursive, so a method holding it must
 * not call a public one.
 */
#include "document/model/skin_manager.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace tl::doc {

namespace {

std::mutex g_lock;  // guards the three statics and every registry's list
SkinManager* g_manager = nullptr;
int g_users = 0;

// Compares byte by byte. The casts matter because std::tolower is undefined for negative char
// values, which bytes above 127 can be.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

SkinManager& SkinManager::Acquire() {
    std::lock_guard lock(g_lock);
    if (g_manager == nullptr) g_manager = new SkinManager();
    ++g_users;
    return *g_manager;
}

void SkinManager::Release() {
    // The pointer is taken out under the lock but deleted after it is let go, so skins are
    // destroyed without blocking other threads. An Acquire in between finds null and builds a new
    // registry.
    SkinManager* doomed = nullptr;
    {
        std::lock_guard lock(g_lock);
        if (g_users == 0) return;
        if (--g_users == 0) {
            doomed = g_manager;
            g_manager = nullptr;
        }
    }
    delete doomed;
}

// Adds no user, so the pointer stays good only while someone else holds the registry.
SkinManager* SkinManager::Current() {
    std::lock_guard lock(g_lock);
    return g_manager;
}

// The caller must hold g_lock. One pass looks for the name and notes both fallbacks on the way.
// With skins "Blue" and "Default", asking for "red" records "red" as missing and returns
// "Default"; asking for "BLUE" returns "Blue" and records nothing.
const SkinInfo* SkinManager::FindLocked(std::string_view name) {
    const SkinInfo* first = nullptr;
    const SkinInfo* named_default = nullptr;
    for (const auto& skin : skins_) {
        if (SameNameIgnoringCase(skin->name, name)) return skin.get();
        if (first == nullptr) first = skin.get();
        if (named_default == nullptr && SameNameIgnoringCase(skin->name, "default")) named_default = skin.get();
    }
    if (first != nullptr) last_missing_ = std::string(name);
    return named_default != nullptr ? named_default : first;
}

const SkinInfo* SkinManager::find_skin(std::string_view name) {
    std::lock_guard lock(g_lock);
    return FindLocked(name);
}

const SkinInfo* SkinManager::skin_by_index(size_t index) {
    std::lock_guard lock(g_lock);
    if (index < skins_.size()) return skins_[index].get();
    // An index past the end takes the same fallback path, so it can record "default" as the
    // missing name.
    return FindLocked("default");
}

const SkinInfo* SkinManager::Register(std::unique_ptr<SkinInfo> skin) {
    std::lock_guard lock(g_lock);
    for (const auto& known : skins_)
        if (SameNameIgnoringCase(known->name, skin->name)) return known.get();
    // Growing the vector moves the unique_ptrs, not the skins, so pointers handed out earlier stay
    // valid.
    skins_.push_back(std::move(skin));
    return skins_.back().get();
}

size_t SkinManager::size() const {
    std::lock_guard lock(g_lock);
    return skins_.size();
}

std::string SkinManager::last_missing_skin() const {
    std::lock_guard lock(g_lock);
    return last_missing_;
}

void SkinManager::set_skins_folder(std::filesystem::path folder) {
    std::lock_guard lock(g_lock);
    skins_folder_ = std::move(folder);
}

std::filesystem::path SkinManager::skins_folder() const {
    std::lock_guard lock(g_lock);
    return skins_folder_;
}

// Matches by address, not by name, and turns the caller's const reference into a pointer that may
// be changed. The caller must hold g_lock.
SkinInfo* SkinManager::Owned(const SkinInfo& skin) const {
    for (const auto& s : skins_)
        if (s.get() == &skin) return s.get();
    return nullptr;
}

const CSkinBitmap* SkinManager::FindImage(const SkinInfo& skin, std::string_view name) const {
    std::lock_guard lock(g_lock);
    for (const auto& image : skin.bitmaps)
        if (image->name == name) return image.get();
    return nullptr;
}

const CSkinBitmap* SkinManager::AddImage(const SkinInfo& skin, std::unique_ptr<CSkinBitmap> image) {
    std::lock_guard lock(g_lock);
    SkinInfo* owned = Owned(skin);
    if (owned == nullptr || image == nullptr) return nullptr;
    // The name is checked again here because another thread may have added the image while the
    // caller was loading its own. The first one added wins and the later one is destroyed.
    for (const auto& known : owned->bitmaps)
        if (known->name == image->name) return known.get();
    owned->bitmaps.push_back(std::move(image));
    return owned->bitmaps.back().get();
}

const SkinFontInfo* SkinManager::FindFont(const SkinInfo& skin, std::string_view category) const {
    std::lock_guard lock(g_lock);
    for (const auto& font : skin.fonts)
        if (font->category == category) return font.get();
    return nullptr;
}

void SkinManager::TakeFolderFontsOnce(const SkinInfo& skin,
                                      const std::function<std::vector<std::unique_ptr<SkinFontInfo>>()>& read) {
    std::lock_guard lock(g_lock);
    SkinInfo* owned = Owned(skin);
    if (owned == nullptr || std::find(folder_fonts_read_.begin(), folder_fonts_read_.end(), owned) != folder_fonts_read_.end())
        return;
    // Marked before reading, so a skin whose folder yields no fonts is not read again. As read
    // runs with g_lock held, it must not call the registry, or it would deadlock.
    folder_fonts_read_.push_back(owned);
    std::vector<std::unique_ptr<SkinFontInfo>> fonts = read();
    // FindFont returns the first match, so fonts put in front win: stored [A] and read [A2, B]
    // give [A2, B, A].
    owned->fonts.insert(owned->fonts.begin(), std::make_move_iterator(fonts.begin()), std::make_move_iterator(fonts.end()));
}

}  // namespace tl::doc
