// `tonelathe panel PATCH|LIB -o panel.png`: the plug-in's panel, drawn
// headless by the plug-in itself at the patch's stored panel size, as a PNG.
#include <cstdio>
#include <fstream>
#include <vector>

#include "editor/canvas/png_image.h"
#include "tools/tonelathe/command.h"
#include "tools/tonelathe/plugin_source.h"

namespace tl::cli {
namespace {

int Fail(const std::string& why) { return cli::Fail("panel", why); }

}  // namespace

int RunPanel(const Args& args) {
    std::string patch, out, plugin_lib;
    for (ArgCursor a(args); !a.Done();) {
        if (a.Option("-o")) out = a.Value();
        else if (a.Option("--plugin")) plugin_lib = a.Value();
        else a.Positional(&patch, "PATCH");
    }
    if (patch.empty() || out.empty()) throw UsageError("panel wants PATCH and -o PANEL.png");

    std::string error;
    LoadedPlugin plugin = LoadPluginFor(patch, plugin_lib, &error);
    if (!plugin) return Fail(error);
    // First the size, then the pixels, both from the plug-in.
    vst2::TonelathePanelSnapshot snapshot{};
    snapshot.size = int32_t(sizeof snapshot);
    if (plugin->Dispatch(vst2::effVendorSpecific, vst2::kTonelathePanelCall, 0, &snapshot) != 1)
        return Fail(patch + ": the plug-in shows no panel (not ours, or the patch has no panel size)");
    if (snapshot.width <= 0 || snapshot.height <= 0 || snapshot.width > 16384 || snapshot.height > 16384)
        return Fail("the plug-in reports a panel of " + std::to_string(snapshot.width) + " x " +
                    std::to_string(snapshot.height) + " pixels");
    std::vector<uint32_t> pixels(size_t(snapshot.width) * size_t(snapshot.height));
    snapshot.stride = snapshot.width;
    snapshot.pixels = pixels.data();
    if (plugin->Dispatch(vst2::effVendorSpecific, vst2::kTonelathePanelCall, 0, &snapshot) != 1)
        return Fail("the plug-in did not draw its panel");
    for (const std::string& message : plugin->messages) Say("panel", "the plug-in says: " + message);

    const std::vector<uint8_t> png =
        editor::EncodePng({pixels.data(), snapshot.width, snapshot.height, snapshot.stride});
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    file.close();
    if (!file) return Fail("cannot write " + out);
    std::printf("wrote %s: %d x %d\n", out.c_str(), snapshot.width, snapshot.height);
    return 0;
}

}  // namespace tl::cli
