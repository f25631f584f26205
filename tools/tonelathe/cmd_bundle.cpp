// `tonelathe bundle`: makes a plug-in library that carries a patch document,
// ready for any VST 2 host to load.
#include <cstdio>

#include "tools/tonelathe/command.h"
#include "tools/tonelathe/plugin_source.h"

namespace tl::cli {
namespace {

constexpr const char* kUsage = "bundle PATCH -o DIR/NAME [--plugin LIB]";

int RunBundle(const Args& args) {
    std::string patch, out, plugin_lib;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "-o" || a == "--plugin") && i + 1 >= args.size()) {
            std::fprintf(stderr, "tonelathe bundle: %s needs a value\nusage: tonelathe %s\n", a.c_str(), kUsage);
            return 2;
        }
        if (a == "-o") out = args[++i];
        else if (a == "--plugin") plugin_lib = args[++i];
        else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "tonelathe bundle: unknown option %s\nusage: tonelathe %s\n", a.c_str(), kUsage);
            return 2;
        } else if (patch.empty()) patch = a;
        else {
            std::fprintf(stderr, "tonelathe bundle: more than one PATCH\nusage: tonelathe %s\n", kUsage);
            return 2;
        }
    }
    if (patch.empty() || out.empty()) {
        std::fprintf(stderr, "usage: tonelathe %s\n", kUsage);
        return 2;
    }
    if (IsPluginLibrary(patch)) {
        std::fprintf(stderr, "tonelathe bundle: %s is a plug-in library, not a patch document\n", patch.c_str());
        return 1;
    }
    const std::filesystem::path carrier = plugin_lib.empty() ? DefaultPluginLibrary() : std::filesystem::path(plugin_lib);
    if (carrier.empty()) {
        std::fprintf(stderr, "tonelathe bundle: cannot find the Tonelathe plug-in library; name it with --plugin\n");
        return 1;
    }
    std::string error;
    const std::filesystem::path library = BundlePatch(patch, carrier, out, &error);
    if (library.empty()) {
        std::fprintf(stderr, "tonelathe bundle: %s\n", error.c_str());
        return 1;
    }
    std::printf("wrote %s\n", library.string().c_str());
#if !defined(_WIN32)
    std::printf("wrote %s.dat (the library reads it from beside itself)\n", out.c_str());
#endif
    return 0;
}

const Command kBundle("bundle", kUsage, RunBundle);

}  // namespace
}  // namespace tl::cli
