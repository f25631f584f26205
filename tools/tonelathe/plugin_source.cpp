#include "tools/tonelathe/plugin_source.h"

#include <fstream>

namespace tl::cli {

bool IsPluginLibrary(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    return (magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F') ||
           (magic[0] == 'M' && magic[1] == 'Z');
}

std::unique_ptr<vsthost::HostedPlugin> LoadPluginFor(const std::filesystem::path& patch,
                                                     const std::string& plugin_override, std::string* error) {
    if (!std::filesystem::exists(patch)) {
        *error = patch.string() + ": no such file";
        return nullptr;
    }
    if (!IsPluginLibrary(patch)) {
        *error = patch.string() + ": patch documents can only be played once the plug-in shell is built";
        return nullptr;
    }
    (void)plugin_override;
    return vsthost::HostedPlugin::Load(patch, error);
}

}  // namespace tl::cli
