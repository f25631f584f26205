// `tonelathe panel PATCH -o panel.png [input...]`: the plug-in's panel,
// drawn headless by the plug-in itself at the patch's stored panel size, as
// a PNG, after a script of input applied in order as a user would give it:
// clicks, drags (fine with Control), keys, typed text and program changes.
// What the input changed can be written as the host saw it (automation, as
// JSON lines) and as the plug-in's state, which `render --state` plays.
#include <cstdio>
#include <fstream>
#include <vector>

#include "editor/canvas/png_image.h"
#include "tools/host/json.h"
#include "tools/tonelathe/command.h"
#include "tools/tonelathe/plugin_source.h"

namespace tl::cli {
namespace {

struct Step {
    enum Kind { kClick, kDrag, kKey, kType, kProgram } kind;
    std::string text;  // as given, for the events file
    int32_t v[4] = {0, 0, 0, 0};
    bool fine = false;
    std::string typed;
};

// "A,B[,C,D]": exactly n integers; UsageError otherwise.
void ParseIntegers(const std::string& option, const std::string& text, int n, int32_t* out) {
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        size_t used = 0;
        long long v = 0;
        try {
            v = std::stoll(text.substr(at), &used);
        } catch (const std::exception&) {
            used = 0;
        }
        const size_t end = at + used;
        const bool separator_ok = i + 1 < n ? end < text.size() && text[end] == ',' : end == text.size();
        if (used == 0 || v < -100000 || v > 100000 || !separator_ok)
            throw UsageError(option + " wants " + std::to_string(n) + " whole numbers separated by commas, not '" +
                             text + "'");
        out[i] = int32_t(v);
        at = end + 1;
    }
}

int32_t KeyCode(const std::string& name) {
    if (name == "left") return 37;
    if (name == "up") return 38;
    if (name == "right") return 39;
    if (name == "down") return 40;
    if (name == "space") return 32;
    return 0;
}

// Keys that arrive as typed characters.
int32_t CharacterKey(const std::string& name) {
    if (name == "tab") return 9;
    if (name == "enter") return 13;
    return 0;
}

bool Send(vsthost::HostedPlugin& plugin, vst2::TonelathePanelInputKind kind, int32_t x, int32_t y, int32_t key,
          uint32_t flags) {
    vst2::TonelathePanelInput input{int32_t(sizeof(vst2::TonelathePanelInput)), kind, x, y, key, flags};
    return plugin.Dispatch(vst2::effVendorSpecific, vst2::kTonelathePanelInputCall, 0, &input) == 1;
}

bool Apply(vsthost::HostedPlugin& plugin, const Step& step) {
    constexpr uint32_t kMouseControl = 0x8;
    switch (step.kind) {
        case Step::kClick:
            return Send(plugin, vst2::kPanelPress, step.v[0], step.v[1], 0, 0) &&
                   Send(plugin, vst2::kPanelRelease, step.v[0], step.v[1], 0, 0);
        case Step::kDrag: {
            const uint32_t flags = step.fine ? kMouseControl : 0;
            bool ok = Send(plugin, vst2::kPanelPress, step.v[0], step.v[1], 0, flags);
            // Ten moves, as a mouse reports a drag.
            for (int i = 1; i <= 10 && ok; ++i)
                ok = Send(plugin, vst2::kPanelMove, step.v[0] + step.v[2] * i / 10, step.v[1] + step.v[3] * i / 10, 0,
                          flags);
            return ok && Send(plugin, vst2::kPanelRelease, step.v[0] + step.v[2], step.v[1] + step.v[3], 0, flags);
        }
        case Step::kKey:
            if (step.v[1] != 0) return Send(plugin, vst2::kPanelChar, 0, 0, step.v[1], 0);
            return Send(plugin, vst2::kPanelKeyDown, 0, 0, step.v[0], 0) &&
                   Send(plugin, vst2::kPanelKeyUp, 0, 0, step.v[0], 0);
        case Step::kType:
            for (unsigned char c : step.typed)
                if (!Send(plugin, vst2::kPanelChar, 0, 0, c, 0)) return false;
            return true;
        case Step::kProgram:
            plugin.Dispatch(vst2::effSetProgram, 0, step.v[0]);
            return true;
    }
    return false;
}

}  // namespace

int RunPanel(const Args& args) {
    std::string patch, out, plugin_lib, events_out, state_out;
    std::vector<Step> steps;
    // Input options, in the order they are applied.
    auto step_option = [&](ArgCursor& a) {
        static constexpr std::pair<const char*, Step::Kind> kSteps[] = {{"--click", Step::kClick},
                                                                        {"--drag", Step::kDrag},
                                                                        {"--key", Step::kKey},
                                                                        {"--type", Step::kType},
                                                                        {"--program", Step::kProgram}};
        for (const auto& [name, kind] : kSteps) {
            if (!a.Option(name)) continue;
            const std::string& value = a.Value();
            Step step{kind, std::string(name + 2) + " " + value};
            if (kind == Step::kClick) ParseIntegers(name, value, 2, step.v);
            if (kind == Step::kDrag) ParseIntegers(name, value, 4, step.v);
            if (kind == Step::kProgram) {
                ParseIntegers(name, value, 1, step.v);
                if (step.v[0] < 0) throw UsageError("--program wants a program number from 0");
            }
            if (kind == Step::kKey) {
                step.v[0] = KeyCode(value);
                step.v[1] = CharacterKey(value);
                if (step.v[0] == 0 && step.v[1] == 0) throw UsageError("--key does not know '" + value + "'");
            }
            if (kind == Step::kType) step.typed = value;
            steps.push_back(std::move(step));
            return true;
        }
        return false;
    };
    for (ArgCursor a(args); !a.Done();) {
        if (a.Option("-o")) out = a.Value();
        else if (a.Option("--plugin")) plugin_lib = a.Value();
        else if (a.Option("--events-out")) events_out = a.Value();
        else if (a.Option("--save-state")) state_out = a.Value();
        else if (a.Option("--fine")) {
            if (steps.empty() || steps.back().kind != Step::kDrag) throw UsageError("--fine follows a --drag");
            steps.back().fine = true;
            steps.back().text += " fine";
        } else if (!step_option(a)) a.Positional(&patch, "PATCH");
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

    for (const Step& step : steps)
        if (step.kind == Step::kProgram && step.v[0] >= plugin->effect()->numPrograms)
            return Fail("panel", "--" + step.text + ": the plug-in has " + std::to_string(plugin->effect()->numPrograms) +
                        " program(s)");
    std::vector<std::string> events;
    const Step* current = nullptr;
    plugin->on_automate = [&](int32_t index, float value) {
        host::JsonOut line;
        line["after"] = current ? current->text : "";
        line["index"] = index;
        line["name"] = plugin->DispatchText(vst2::effGetParamName, index);
        line["value"] = value;
        line["display"] = plugin->DispatchText(vst2::effGetParamDisplay, index);
        events.push_back(host::JsonLine(line));
    };
    for (const Step& step : steps) {
        current = &step;
        if (!Apply(*plugin, step)) return Fail("panel", "the plug-in did not take --" + step.text);
    }
    current = nullptr;

    std::vector<uint32_t> pixels(size_t(snapshot.width) * size_t(snapshot.height));
    snapshot.stride = snapshot.width;
    snapshot.pixels = pixels.data();
    if (plugin->Dispatch(vst2::effVendorSpecific, vst2::kTonelathePanelCall, 0, &snapshot) != 1)
        return Fail("panel", "the plug-in did not draw its panel");
    for (const std::string& message : plugin->messages) Say("panel", "the plug-in says: " + message);

    if (!WriteBytes(out, editor::EncodePng({pixels.data(), snapshot.width, snapshot.height, snapshot.stride})))
        return Fail("panel", "cannot write " + out);
    std::printf("wrote %s: %d x %d\n", out.c_str(), snapshot.width, snapshot.height);

    if (!events_out.empty()) {
        std::ofstream file(events_out, std::ios::binary | std::ios::trunc);
        for (const std::string& line : events) file << line << '\n';
        file.close();
        if (!file) return Fail("panel", "cannot write " + events_out);
        std::printf("events %s: %zu automation record(s)\n", events_out.c_str(), events.size());
    }
    if (!state_out.empty()) {
        const std::vector<uint8_t> state = plugin->GetChunk(false);
        if (state.empty()) return Fail("panel", "the plug-in gave no state");
        if (!WriteBytes(state_out, state)) return Fail("panel", "cannot write " + state_out);
        std::printf("state %s: %zu bytes (bank)\n", state_out.c_str(), state.size());
    }
    return 0;
}

}  // namespace tl::cli
