/*
 * Keeps one shared set of skins alive between the first Acquire and the last Release, and looks
 * skins up in it by name without regard to case. Each Acquire needs its own Release; the skins
 * returned by the lookups belong to the manager and end with it.
 */
#include "editor/skin/skin_manager.h"

#include <cctype>

namespace tl::skin {

namespace {

SkinManager* g_manager = nullptr;
int g_users = 0;

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

SkinManager& SkinManager::Acquire() {
    if (g_manager == nullptr) g_manager = new SkinManager();
    ++g_users;
    return *g_manager;
}

void SkinManager::Release() {
    if (g_users == 0) return;
    if (--g_users == 0) {
        delete g_manager;
        g_manager = nullptr;
    }
}

SkinManager* SkinManager::Current() { return g_manager; }

// A matching name wins wherever it stands; otherwise the skin called "default", then the first
// registered, and null only when there are none. The missed name is noted only if a substitute
// exists.
const doc::SkinInfo* SkinManager::find_skin(std::string_view name) {
    const doc::SkinInfo* first = nullptr;
    const doc::SkinInfo* named_default = nullptr;
    for (const auto& skin : skins_) {
        if (SameNameIgnoringCase(skin->name, name)) return skin.get();
        if (first == nullptr) first = skin.get();
        if (named_default == nullptr && SameNameIgnoringCase(skin->name, "default")) named_default = skin.get();
    }
    if (first != nullptr) last_missing_ = std::string(name);
    return named_default != nullptr ? named_default : first;
}

const doc::SkinInfo* SkinManager::skin_by_index(size_t index) {
    if (index < skins_.size()) return skins_[index].get();
    return find_skin("default");
}

// When the name is already known, the passed skin is destroyed and the earlier one returned, so
// callers must go on with the result.
const doc::SkinInfo* SkinManager::Register(std::unique_ptr<doc::SkinInfo> skin) {
    for (const auto& known : skins_)
        if (SameNameIgnoringCase(known->name, skin->name)) return known.get();
    skins_.push_back(std::move(skin));
    return skins_.back().get();
}

}  // namespace tl::skin
