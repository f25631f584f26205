// `tonelathe exports LIB`: what a host sees when it loads a plug-in library.
#include <cstdio>

#include "tools/tonelathe/command.h"
#include "vst/vst2_host.h"

namespace tl::cli {
namespace {

int RunExports(const Args& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: tonelathe exports LIB\n");
        return 2;
    }
    std::string error;
    auto library = platform::DynamicLibrary::Open(args[0], &error);
    if (!library) {
        std::fprintf(stderr, "tonelathe exports: %s: %s\n", args[0].c_str(), error.c_str());
        return 1;
    }
    bool any = false;
    for (const char* name : {"main", "VSTPluginMain"}) {
        bool found = library->Symbol(name) != nullptr;
        any = any || found;
        std::printf("%-14s %s\n", name, found ? "exported" : "missing");
    }
    if (!any) return 1;
    library.reset();
    auto plugin = vsthost::HostedPlugin::Load(args[0], &error);
    if (!plugin) {
        std::printf("instance        refused: %s\n", error.c_str());
        return 0;
    }
    vst2::AEffect* fx = plugin->effect();
    std::printf("instance        created: %d inputs, %d outputs, %d parameters, %d programs, flags 0x%x\n",
                fx->numInputs, fx->numOutputs, fx->numParams, fx->numPrograms, unsigned(fx->flags));
    return 0;
}

const Command kExports("exports", "exports LIB            entry points and the instance a host would get", RunExports);

}  // namespace
}  // namespace tl::cli
