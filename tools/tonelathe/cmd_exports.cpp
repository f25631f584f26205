// `tonelathe exports LIB`: what a host sees when it loads a plug-in library.
#include <cstdio>

#include "tools/tonelathe/command.h"
#include "vst/vst2_host.h"

namespace tl::cli {

int RunExports(const Args& args) {
    std::string path;
    for (ArgCursor a(args); !a.Done();) {
        a.Positional(&path, "LIB");
    }
    if (path.empty()) throw UsageError("exports wants a LIB");
    std::string error;
    auto library = platform::DynamicLibrary::Open(path, &error);
    if (!library) return Fail("exports", path + ": " + error);
    bool any = false;
    // The library passes if it exports at least one of the two entry names; both are looked up
    // regardless, so the table is complete.
    for (const char* name : {"main", "VSTPluginMain"}) {
        bool found = library->Symbol(name) != nullptr;
        any = any || found;
        std::printf("%-14s %s\n", name, found ? "exported" : "missing");
    }
    if (!any) return 1;
    // Gives up this handle first, so that Load below opens the library for itself instead of
    // sharing the one used for the symbol lookup.
    library.reset();
    auto plugin = vsthost::HostedPlugin::Load(path, &error);
    // A refused instance still exits with 0: the status tells only whether an entry point was
    // found, and the refusal is part of the output.
    if (!plugin) {
        std::printf("instance        refused: %s\n", OneLine(error).c_str());
        return 0;
    }
    vst2::AEffect* fx = plugin->effect();
    std::printf("instance        created: %d inputs, %d outputs, %d parameters, %d programs, flags 0x%x\n",
                fx->numInputs, fx->numOutputs, fx->numParams, fx->numPrograms, unsigned(fx->flags));
    return 0;
}

}  // namespace tl::cli
