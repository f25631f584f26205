// The process-wide list of skins. Documents register the skins they carry;
// containers and visuals look skins up by name. One registry per process,
// kept alive by a use count; skins are owned here and never removed singly,
// so a pointer to a skin stays valid while any user holds the registry.
//
// Threads: instances may be created and destroyed on different host threads
// at once, so acquire, release, registration and look-ups are serialised by
// one process-wide lock. The audio thread never calls it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/model/skin_info.h"

namespace tl::doc {

class SkinManager {
public:
    // Creates the registry on the first call and counts users.
    static SkinManager& Acquire();
    // The last release destroys every skin.
    static void Release();
    // The registry while anyone holds it, else nullptr.
    static SkinManager* Current();

    // Case-insensitive; falls back to the first skin named "default", else the
    // first skin. Null only while no skin is registered.
    const SkinInfo* find_skin(std::string_view name);
    const SkinInfo* skin_by_index(size_t index);

    // Appends a skin read from a document, unless one of the same name is
    // already registered: then the registered one is returned and the new
    // one discarded.
    const SkinInfo* Register(std::unique_ptr<SkinInfo> skin);

    size_t size() const;
    std::string last_missing_skin() const;

    // The folder that holds one sub-folder per skin, where images and fonts
    // missing from a skin are looked for; empty (the start) searches no
    // folder at all. The plug-in sets the folder beside its library.
    void set_skins_folder(std::filesystem::path folder);
    std::filesystem::path skins_folder() const;

    // A registered skin's image of exactly that name (case matters), else null.
    const CSkinBitmap* FindImage(const SkinInfo& skin, std::string_view name) const;
    // Adds an image loaded for a registered skin and returns the skin's image
    // of that name: the new one, or one that another user added meanwhile.
    // Null when the skin is not registered.
    const CSkinBitmap* AddImage(const SkinInfo& skin, std::unique_ptr<CSkinBitmap> image);

    // The skin's first font category of exactly that name, else null.
    const SkinFontInfo* FindFont(const SkinInfo& skin, std::string_view category) const;
    // Font categories read from the skins folder come before the stored ones,
    // and are read once per skin: the first call hands them in (through
    // read, which runs under the registry's lock), later calls do nothing.
    void TakeFolderFontsOnce(const SkinInfo& skin,
                             const std::function<std::vector<std::unique_ptr<SkinFontInfo>>()>& read);

private:
    SkinManager() = default;
    const SkinInfo* FindLocked(std::string_view name);
    SkinInfo* Owned(const SkinInfo& skin) const;

    std::vector<std::unique_ptr<SkinInfo>> skins_;
    std::string last_missing_;
    std::filesystem::path skins_folder_;
    std::vector<const SkinInfo*> folder_fonts_read_;
};

// Holds the registry for as long as it lives.
class SkinManagerUse {
public:
    SkinManagerUse() : manager_(&SkinManager::Acquire()) {}
    ~SkinManagerUse() { SkinManager::Release(); }
    SkinManagerUse(const SkinManagerUse&) = delete;
    SkinManagerUse& operator=(const SkinManagerUse&) = delete;
    SkinManager& operator*() const { return *manager_; }
    SkinManager* operator->() const { return manager_; }

private:
    SkinManager* manager_;
};

}  // namespace tl::doc
