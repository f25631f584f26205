// `tonelathe panel PATCH|LIB -o panel.png [input...]`: the plug-in's panel,
// drawn headless by the plug-in itself at the patch's stored panel size, as
// a PNG, after a script of input applied in order as a user would give it:
// clicks, drags (fine with Control), keys and program changes. What the
// input changed can be written as the host saw it (automation, as JSON
// lines) and as the plug-in's state, which `render --state` plays.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "editor/canvas/png_image.h"
#include "tools/tonelathe/command.h"
#include "tools/tonelathe/plugin_source.h"

namespace tl::cli {
namespace {

constexpr const char* kUsage =
    "panel PATCH|LIB -o PANEL.png [--plugin LIB] [--events-out FILE.jsonl] [--save-state FILE]\n"
    "         [--click X,Y] [--drag X,Y,DX,DY [--fine]] [--key up|down|left|right|space|tab|enter]\n"
    "         [--type TEXT] [--program N]...\n"
    "         (input in the order given, the PNG after it; --fine holds Control during the drag before it;\n"
    "          keys and text go to the control last clicked)";

int Fail(const std::string& why) {
    std::fprintf(stderr, "tonelathe panel: %s\n", why.c_str());
    return 1;
}

struct Step {
    enum Kind { kClick, kDrag, kKey, kType, kProgram } kind;
    std::string text;  // as given, for the events file
    int32_t v[4] = {0, 0, 0, 0};
    bool fine = false;
    std::string typed;
};

// "A,B[,C,D]": exactly n integers.
bool ParseIntegers(const std::string& text, int n, int32_t* out) {
    std::istringstream in(text);
    for (int i = 0; i < n; ++i) {
        long long v = 0;
        if (!(in >> v) || v < -100000 || v > 100000) return false;
        out[i] = int32_t(v);
        char comma = 0;
        if (i + 1 < n && (!(in >> comma) || comma != ',')) return false;
    }
    char extra = 0;
    return !(in >> extra);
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

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

int RunPanel(const Args& args) {
    std::string patch, out, plugin_lib, events_out, state_out;
    std::vector<Step> steps;
    auto usage = [] {
        std::fprintf(stderr, "usage: tonelathe %s\n", kUsage);
        return 2;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool has_value = i + 1 < args.size();
        if ((a == "-o" || a == "--plugin" || a == "--events-out" || a == "--save-state") && has_value) {
            (a == "-o" ? out : a == "--plugin" ? plugin_lib : a == "--events-out" ? events_out : state_out) = args[++i];
        } else if ((a == "--click" || a == "--drag" || a == "--key" || a == "--type" || a == "--program") && has_value) {
            Step step{};
            step.text = a.substr(2) + " " + args[++i];
            const std::string& value = args[i];
            bool ok = true;
            if (a == "--click") step.kind = Step::kClick, ok = ParseIntegers(value, 2, step.v);
            if (a == "--drag") step.kind = Step::kDrag, ok = ParseIntegers(value, 4, step.v);
            if (a == "--key") {
                step.kind = Step::kKey;
                step.v[0] = KeyCode(value);
                step.v[1] = CharacterKey(value);
                ok = step.v[0] != 0 || step.v[1] != 0;
            }
            if (a == "--type") step.kind = Step::kType, step.typed = value;
            if (a == "--program") step.kind = Step::kProgram, ok = ParseIntegers(value, 1, step.v) && step.v[0] >= 0;
            if (!ok) {
                std::fprintf(stderr, "tonelathe panel: %s %s: not understood\n", a.c_str(), value.c_str());
                return usage();
            }
            steps.push_back(step);
        } else if (a == "--fine" && !steps.empty() && steps.back().kind == Step::kDrag) {
            steps.back().fine = true;
            steps.back().text += " fine";
        } else if (!a.empty() && a[0] != '-' && patch.empty()) {
            patch = a;
        } else {
            return usage();
        }
    }
    if (patch.empty() || out.empty()) return usage();

    std::string error;
    LoadedPlugin plugin = LoadPluginFor(patch, plugin_lib, &error);
    if (!plugin) return Fail(error);
    // First the size, then the input, then the pixels, all from the plug-in.
    vst2::TonelathePanelSnapshot snapshot{};
    snapshot.size = int32_t(sizeof snapshot);
    if (plugin->Dispatch(vst2::effVendorSpecific, vst2::kTonelathePanelCall, 0, &snapshot) != 1)
        return Fail(patch + ": the plug-in shows no panel (not ours, or the patch has no panel size)");
    if (snapshot.width <= 0 || snapshot.height <= 0 || snapshot.width > 16384 || snapshot.height > 16384)
        return Fail("the plug-in reports a panel of " + std::to_string(snapshot.width) + " x " +
                    std::to_string(snapshot.height) + " pixels");

    for (const Step& step : steps)
        if (step.kind == Step::kProgram && step.v[0] >= plugin->effect()->numPrograms)
            return Fail("--" + step.text + ": the plug-in has " + std::to_string(plugin->effect()->numPrograms) +
                        " program(s)");
    std::vector<std::string> events;
    const Step* current = nullptr;
    plugin->on_automate = [&](int32_t index, float value) {
        std::ostringstream line;
        line.precision(7);
        line << "{\"after\":" << JsonString(current ? current->text : "") << ",\"index\":" << index
             << ",\"name\":" << JsonString(plugin->DispatchText(vst2::effGetParamName, index))
             << ",\"value\":" << value
             << ",\"display\":" << JsonString(plugin->DispatchText(vst2::effGetParamDisplay, index)) << "}";
        events.push_back(line.str());
    };
    for (const Step& step : steps) {
        current = &step;
        if (!Apply(*plugin, step)) return Fail("the plug-in did not take --" + step.text);
    }
    current = nullptr;

    std::vector<uint32_t> pixels(size_t(snapshot.width) * size_t(snapshot.height));
    snapshot.stride = snapshot.width;
    snapshot.pixels = pixels.data();
    if (plugin->Dispatch(vst2::effVendorSpecific, vst2::kTonelathePanelCall, 0, &snapshot) != 1)
        return Fail("the plug-in did not draw its panel");
    for (const std::string& message : plugin->messages) std::fprintf(stderr, "%s\n", message.c_str());

    const std::vector<uint8_t> png =
        editor::EncodePng({pixels.data(), snapshot.width, snapshot.height, snapshot.stride});
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    file.close();
    if (!file) return Fail("cannot write " + out);
    std::printf("wrote %s: %d x %d\n", out.c_str(), snapshot.width, snapshot.height);

    if (!events_out.empty()) {
        std::ofstream eo(events_out, std::ios::binary | std::ios::trunc);
        for (const std::string& line : events) eo << line << '\n';
        if (!eo) return Fail("cannot write " + events_out);
        std::printf("events %s: %zu automation record(s)\n", events_out.c_str(), events.size());
    }
    if (!state_out.empty()) {
        const std::vector<uint8_t> state = plugin->GetChunk(false);
        if (state.empty()) return Fail("the plug-in gave no state");
        std::ofstream so(state_out, std::ios::binary | std::ios::trunc);
        so.write(reinterpret_cast<const char*>(state.data()), std::streamsize(state.size()));
        if (!so) return Fail("cannot write " + state_out);
        std::printf("state %s: %zu bytes (bank)\n", state_out.c_str(), state.size());
    }
    return 0;
}

const Command kPanel("panel", kUsage, RunPanel);

}  // namespace
}  // namespace tl::cli
