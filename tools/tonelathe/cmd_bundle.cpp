// `tonelathe bundle`: makes a plug-in library that carries a patch, ready to
// be copied into a host's plug-in folder.
#include <cstdio>

#include "tools/tonelathe/command.h"
#include "tools/tonelathe/plugin_source.h"

namespace tl::cli {

int RunBundle(const Args& args) {
    std::string patch, out, plugin_lib;
    for (ArgCursor a(args); !a.Done();) {
        if (a.Option("-o")) out = a.Value();
        else if (a.Option("--plugin")) plugin_lib = a.Value();
        else a.Positional(&patch, "PATCH");
    }
    if (patch.empty() || out.empty()) throw UsageError("bundle wants PATCH and -o DIR/NAME");
    const std::filesystem::path carrier = plugin_lib.empty() ? ReleasePluginLibrary() : std::filesystem::path(plugin_lib);
    if (carrier.empty()) return Fail("bundle", "cannot find the Tonelathe plug-in library; name it with --plugin");
    // The patch document carries its skins and embedded files with it.
    std::string error;
    const std::optional<platform::Bytes> document = PatchDocument(patch, &error);
    if (!document) return Fail("bundle", error);
    const std::filesystem::path library = BundleDocument(*document, carrier, out, &error);
    if (library.empty()) return Fail("bundle", error);
    std::printf("wrote %s\n", library.string().c_str());
#if !defined(_WIN32)
    std::printf("wrote %s.dat (the library reads it from beside itself)\n", out.c_str());
#endif
    return 0;
}

}  // namespace tl::cli
