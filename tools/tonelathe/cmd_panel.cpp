// `tonelathe panel PATCH -o panel.png [input...]`: the plug-in's panel,
// drawn headless by the plug-in itself at the patch's stored panel size, as
// a PNG, after a script of input applied in order as a user would give it:
// clicks, drags (fine with Control), keys, typed text and program changes.
// What the input changed can be written as the host saw it (automation, as
// JSON lines) and as the plug-in's state, which `render --state` plays.
#include <cstdio>
#include <vector>

#include "editor/canvas/png_image.h"
#include "tools/tonelathe/command.h"
#include "tools/tonelathe/panel_script.h"
#include "tools/tonelathe/plugin_source.h"

namespace tl::cli {

int RunPanel(const Args& args) {
    std::string patch, out, plugin_lib, events_out, state_out;
    std::vector<PanelStep> steps;
    for (ArgCursor a(args); !a.Done();) {
        if (a.Option("-o")) out = a.Value();
        else if (a.Option("--plugin")) plugin_lib = a.Value();
        else if (a.Option("--events-out")) events_out = a.Value();
        else if (a.Option("--save-state")) state_out = a.Value();
        else if (!ParsePanelStep(a, &steps)) a.Positional(&patch, "PATCH");
    }
    if (patch.empty() || out.empty()) throw UsageError("panel wants PATCH and -o PANEL.png");

    std::string error;
    LoadedPlugin plugin = LoadPluginFor(patch, plugin_lib, &error);
    if (!plugin) return Fail("panel", error);
    // First the size, then the input, then the pixels, all from the plug-in.
    vst2::TonelathePanelSnapshot snapshot{};
    snapshot.size = int32_t(sizeof snapshot);
    if (plugin->Dispatch(vst2::effVendorSpecific, vst2::kTonelathePanelCall, 0, &snapshot) != 1)
        return Fail("panel", patch + ": the plug-in shows no panel (not ours, or the patch has no panel size)");
    if (snapshot.width <= 0 || snapshot.height <= 0 || snapshot.width > 16384 || snapshot.height > 16384)
        return Fail("panel", "the plug-in reports a panel of " + std::to_string(snapshot.width) + " x " +
                    std::to_string(snapshot.height) + " pixels");

    if (!CheckPanelSteps(steps, plugin->effect()->numPrograms, &error)) return Fail("panel", error);
    AutomationLog automation(*plugin);
    // Input goes to the panel the plug-in draws headless.
    const PanelSender send = [&](vst2::TonelathePanelInputKind kind, int32_t x, int32_t y, int32_t key,
                                 uint32_t flags) {
        vst2::TonelathePanelInput input{int32_t(sizeof(vst2::TonelathePanelInput)), kind, x, y, key, flags};
        return plugin->Dispatch(vst2::effVendorSpecific, vst2::kTonelathePanelInputCall, 0, &input) == 1;
    };
    for (const PanelStep& step : steps) {
        automation.During(&step);
        if (!ApplyPanelStep(*plugin, step, send)) return Fail("panel", "the plug-in did not take --" + step.text);
    }
    automation.During(nullptr);

    std::vector<uint32_t> pixels(size_t(snapshot.width) * size_t(snapshot.height));
    snapshot.stride = snapshot.width;
    snapshot.pixels = pixels.data();
    if (plugin->Dispatch(vst2::effVendorSpecific, vst2::kTonelathePanelCall, 0, &snapshot) != 1)
        return Fail("panel", "the plug-in did not draw its panel");
    for (const std::string& message : plugin->messages) Say("panel", "the plug-in says: " + message);

    if (!WriteBytes(out, editor::EncodePng({pixels.data(), snapshot.width, snapshot.height, snapshot.stride})))
        return Fail("panel", "cannot write " + out);
    std::printf("wrote %s: %d x %d\n", out.c_str(), snapshot.width, snapshot.height);

    if (!automation.Write(events_out)) return Fail("panel", "cannot write " + events_out);
    if (!state_out.empty()) {
        const std::vector<uint8_t> state = plugin->GetChunk(false);
        if (state.empty()) return Fail("panel", "the plug-in gave no state");
        if (!WriteBytes(state_out, state)) return Fail("panel", "cannot write " + state_out);
        std::printf("state %s: %zu bytes (bank)\n", state_out.c_str(), state.size());
    }
    return 0;
}

}  // namespace tl::cli
