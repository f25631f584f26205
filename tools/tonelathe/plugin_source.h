// What the PATCH argument of a command names: a plug-in library to load as it
// is, or a patch document that must be carried by our plug-in library.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "vst/vst2_host.h"

namespace tl::cli {

bool IsPluginLibrary(const std::filesystem::path& path);

// Loads the plug-in a host would get for PATCH; nullptr and a one-line reason
// (the plug-in's own message where it gave one) otherwise.
std::unique_ptr<vsthost::HostedPlugin> LoadPluginFor(const std::filesystem::path& patch,
                                                     const std::string& plugin_override, std::string* error);

}  // namespace tl::cli
