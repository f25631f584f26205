// Sound files that modules read whole, found through the registry's file
// services (the disk beside the plug-in, then the document's embedded
// files). A bank already loaded under the same path is shared, not read
// again: the document object that names a bank holds one reference, so
// rebuilding the engine finds it loaded.
//
// Construction / UI thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "dsp/samples/soundfont_file.h"

namespace tl {
class ModuleRegistry;
}

namespace tl::dsp {

struct SoundFontLoad {
    std::shared_ptr<const SoundFontFile> file;  // null on failure
    std::string path;                           // where the name led
    std::string error;                          // why it failed
};

// The bank a file name names (extension "sf2" when it has none).
SoundFontLoad LoadSoundFont(const ModuleRegistry& registry, std::string_view name);

// The user's message for a bank that did not load: "Can't load file: " and
// the path, and the reason.
std::string CantLoadMessage(const SoundFontLoad& load);

}  // namespace tl::dsp
