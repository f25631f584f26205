/*
 * Resolves a bank name to a path, returns the bank already in memory for it or loads it, and
 * reports failure as text in the result.
 */
#include "dsp/samples/sample_files.h"

#include <map>
#include <mutex>

#include "document/archive/archive_reader.h"
#include "registry/module_registry.h"

namespace tl::dsp {

namespace {

std::mutex g_cache_mutex;
// Weak references let a bank go when its last user does; the expired entry stays until the next
// request for that path.
std::map<std::string, std::weak_ptr<const SoundFontFile>, std::less<>> g_cache;

}  // namespace

SoundFontLoad LoadSoundFont(const ModuleRegistry& registry, std::string_view name) {
    SoundFontLoad load;
    load.path = registry.CompletePath(name, "sf2");
    if (name.empty()) {
        load.error = "no file name";
        return load;
    }
    // Held through the load, so two callers wanting the same bank cannot both read it.
    std::lock_guard lock(g_cache_mutex);
    if (auto it = g_cache.find(load.path); it != g_cache.end()) {
        if ((load.file = it->second.lock())) return load;
        g_cache.erase(it);
    }
    std::unique_ptr<archive::ByteSource> source = registry.OpenForReading(name, "sf2");
    if (!source) {
        load.error = "the file cannot be opened";
        return load;
    }
    SoundFontFile::LoadResult result = SoundFontFile::Load(*source);
    if (!result.file) {
        load.error = std::move(result.error);
        return load;
    }
    load.file = std::move(result.file);
    // Only successes are stored, so a failed load is tried again next time.
    g_cache[load.path] = load.file;
    return load;
}

std::string CantLoadMessage(const SoundFontLoad& load) {
    std::string text = "Can't load file: " + load.path;
    if (!load.error.empty()) text += " (" + load.error + ")";
    return text;
}

}  // namespace tl::dsp
