// What the PATCH argument of a command names: a plug-in library to load as it
// is, or a patch document that must be carried by our plug-in library.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "vst/vst2_host.h"

namespace tl::cli {

bool IsPluginLibrary(const std::filesystem::path& path);

// A plug-in identifier as its four characters ('?' for unprintable bytes).
std::string FourCCText(int32_t id);

// Our plug-in library: beside the tool, else in the build tree's shell folder;
// empty when neither exists.
std::filesystem::path DefaultPluginLibrary();

// Writes out_base + the library's extension: a copy of plugin_library that
// carries the document. Windows libraries get it as their "TL1"/165
// resource; elsewhere it goes beside the copy as out_base + ".dat".
// Returns the library written, or an empty path and a reason.
std::filesystem::path BundlePatch(const std::filesystem::path& document, const std::filesystem::path& plugin_library,
                                  const std::filesystem::path& out_base, std::string* error);

// A loaded plug-in, and the temporary bundle behind it (removed once the
// plug-in is unloaded).
class LoadedPlugin {
public:
    LoadedPlugin() = default;
    LoadedPlugin(std::unique_ptr<vsthost::HostedPlugin> plugin, std::filesystem::path temporary_folder);
    LoadedPlugin(LoadedPlugin&& other) noexcept;
    LoadedPlugin& operator=(LoadedPlugin&& other) noexcept;
    ~LoadedPlugin();

    explicit operator bool() const { return plugin_ != nullptr; }
    vsthost::HostedPlugin* operator->() const { return plugin_.get(); }
    vsthost::HostedPlugin& operator*() const { return *plugin_; }

private:
    std::unique_ptr<vsthost::HostedPlugin> plugin_;
    std::filesystem::path temporary_folder_;
};

// Loads the plug-in a host would get for PATCH: a library as it is, a patch
// document carried by plugin_override (or our default library). An empty
// result comes with a one-line reason (the plug-in's own message where it
// gave one).
LoadedPlugin LoadPluginFor(const std::filesystem::path& patch, const std::string& plugin_override,
                           std::string* error);

}  // namespace tl::cli
