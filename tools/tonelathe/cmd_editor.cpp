// `tonelathe editor PATCH --shot out.png [input...]`: the plug-in's editor
// as a host shows it. The tool makes a window, hands it to effEditOpen,
// calls effEditIdle as a host's loop does, sends the input script to the
// plug-in's window as real window events (Win32 messages, X11 events) and
// reads the window's pixels back from the screen. With --play the host also
// resumes the plug-in and plays it in real time on an audio thread (inputs
// silent) while the editor idles, so meters and displays show live signal.
// Needs a display (an X server on Linux, Xvfb in tests).
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "editor/canvas/png_image.h"
#include "tools/host/host_window.h"
#include "tools/host/live_audio.h"
#include "tools/tonelathe/command.h"
#include "tools/tonelathe/panel_script.h"
#include "tools/tonelathe/plugin_source.h"
#include "vst/audio_effect.h"

namespace tl::cli {

int RunEditor(const Args& args) {
    std::string patch, shot, plugin_lib, events_out;
    int64_t idle_ms = 200;
    bool play = false;
    std::vector<PanelStep> steps;
    for (ArgCursor a(args); !a.Done();) {
        if (a.Option("--shot")) shot = a.Value();
        else if (a.Option("--plugin")) plugin_lib = a.Value();
        else if (a.Option("--events-out")) events_out = a.Value();
        else if (a.Option("--idle-ms")) idle_ms = a.IntegerValue(0, 60000);
        else if (a.Option("--play")) play = true;
        else if (!ParsePanelStep(a, &steps)) a.Positional(&patch, "PATCH");
    }
    if (patch.empty() || shot.empty()) throw UsageError("editor wants PATCH and --shot SHOT.png");

    std::string error;
    LoadedPlugin plugin = LoadPluginFor(patch, plugin_lib, &error);
    if (!plugin) return Fail("editor", error);
    if ((plugin->effect()->flags & vst2::effFlagsHasEditor) == 0)
        return Fail("editor", patch + ": the plug-in has no editor (the patch has no panel size)");
    // Hosts ask for the size before they open the editor.
    vstkit::ERect* rect = nullptr;
    plugin->Dispatch(vst2::effEditGetRect, 0, 0, &rect);
    const int32_t width = rect ? rect->right - rect->left : 0;
    const int32_t height = rect ? rect->bottom - rect->top : 0;
    if (width <= 0 || height <= 0)
        return Fail("editor", "the plug-in reports an editor of " + std::to_string(width) + " x " +
                                  std::to_string(height) + " pixels");
    if (!CheckPanelSteps(steps, plugin->effect()->numPrograms, &error)) return Fail("editor", error);

    auto window = host::HostWindow::Create(width, height, &error);
    if (!window) return Fail("editor", error);
    AutomationLog automation(*plugin);
    if (plugin->Dispatch(vst2::effEditOpen, 0, 0, window->handle()) != 1 || !window->HasChild()) {
        for (const std::string& message : plugin->messages) Say("editor", "the plug-in says: " + message);
        return Fail("editor", "the plug-in did not open its editor in the window");
    }
    const auto idle = [&] {
        window->Pump();
        plugin->Dispatch(vst2::effEditIdle);
        window->Pump();
    };
    idle();
    std::unique_ptr<host::LiveAudio> audio;
    if (play) audio = std::make_unique<host::LiveAudio>(*plugin, 44100.0, 512);
    const PanelSender send = [&](vst2::TonelathePanelInputKind kind, int32_t x, int32_t y, int32_t key,
                                 uint32_t flags) {
        const bool sent = window->Send(kind, x, y, key, flags);
        idle();
        return sent;
    };
    for (const PanelStep& step : steps) {
        automation.During(&step);
        if (!ApplyPanelStep(*plugin, step, send)) return Fail("editor", "the window did not take --" + step.text);
    }
    automation.During(nullptr);
    // The host's loop goes on: what the engine queued shows.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(idle_ms);
    do {
        idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < until);
    idle();

    std::vector<uint32_t> pixels;
    const bool captured = window->Capture(&pixels);
    audio.reset();
    plugin->Dispatch(vst2::effEditClose);
    window->Pump();
    for (const std::string& message : plugin->messages) Say("editor", "the plug-in says: " + message);
    if (!captured) return Fail("editor", "cannot read the window's pixels");
    if (!WriteBytes(shot, editor::EncodePng({pixels.data(), width, height, width})))
        return Fail("editor", "cannot write " + shot);
    std::printf("wrote %s: %d x %d\n", shot.c_str(), width, height);
    if (!automation.Write(events_out)) return Fail("editor", "cannot write " + events_out);
    return 0;
}

}  // namespace tl::cli
