/*
 * Supplies the starting table of file types and cuts the folder off a path.
 */
#include "registry/file_types.h"

namespace tl {

std::vector<FileType> BuiltInFileTypes(const std::string& folder) {
    // The "" entry must stay first, because FileTypeFor returns the front entry for an extension
    // it cannot find.
    static const char* const kTypes[][2] = {
        {"", "default"},       {"wav", "Wave Files"}, {"tl1", "Tonelathe Files"}, {"mid", "MIDI Files"},
        {"sf2", "SoundFont Files"}, {"dll", "Plugin"}, {"fxb", "VST Bank"},        {"fxp", "VST Inst"},
        {"bmp", "Image Files"}, {"*", "Embeddable Files"},
    };
    std::vector<FileType> types;
    for (const auto& t : kTypes) types.push_back({t[0], t[1], folder, folder});
    return types;
}

std::string_view FileNamePart(std::string_view path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace tl
