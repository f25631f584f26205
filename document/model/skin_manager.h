// The process-wide list of skins. Documents register the skins they carry;
// containers and visuals look skins up by name. One registry per process,
// kept alive by a use count; skins are owned here and never removed singly,
// so a pointer to a skin stays valid while any user holds the registry.
//
// Threads: instances may be created and destroyed on different host threads
// at once, so acquire, release, registration and look-ups are serialised by
// one process-wide lock. The audio thread never calls it.
#pragma once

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

private:
    SkinManager() = default;
    const SkinInfo* FindLocked(std::string_view name);

    std::vector<std::unique_ptr<SkinInfo>> skins_;
    std::string last_missing_;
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
