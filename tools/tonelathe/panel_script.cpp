/*
 * Turns command-line input options into a list of panel steps and plays them into a plug-in as
 * mouse, key and character input. ParsePanelStep takes one option per call. CheckPanelSteps needs
 * the plug-in's program count, so it runs once the plug-in is known and before ApplyPanelStep,
 * which splits a step into single pieces for the caller's sender. AutomationLog hooks the
 * plug-in's automation callback and labels a record with the step last given to During, so During
 * must be called before that step is applied.
 */
#include "tools/tonelathe/panel_script.h"

#include <fstream>

#include "tools/host/json.h"

namespace tl::cli {
namespace {

// "A,B[,C,D]": exactly n integers; UsageError otherwise.
void ParseIntegers(const std::string& option, const std::string& text, int n, int32_t* out) {
    // With n = 2, "12,-5" reads 12 with used = 2, finds the comma at index 2, then reads -5 from
    // index 3 and must end exactly at the text's end. The separator test keeps at within the text
    // for the next substr.
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        size_t used = 0;
        long long v = 0;
        try {
            v = std::stoll(text.substr(at), &used);
        } catch (const std::exception&) {
            // stoll throws both for text that is no number and for one too large; used = 0 sends
            // both to the same UsageError.
            used = 0;
        }
        const size_t end = at + used;
        const bool separator_ok = i + 1 < n ? end < text.size() && text[end] == ',' : end == text.size();
        // The limit makes the cast to int32_t lossless and leaves room for the drag arithmetic in
        // ApplyPanelStep.
        if (used == 0 || v < -100000 || v > 100000 || !separator_ok)
            throw UsageError(option + " wants " + std::to_string(n) + " whole numbers separated by commas, not '" +
                             text + "'");
        out[i] = int32_t(v);
        at = end + 1;
    }
}

// 0 means the name has no key code here; ParsePanelStep then relies on CharacterKey.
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

}  // namespace

bool ParsePanelStep(ArgCursor& a, std::vector<PanelStep>* steps) {
    if (a.Option("--fine")) {
        // --fine changes the step before it, so it is accepted only directly after a drag.
        if (steps->empty() || steps->back().kind != PanelStep::kDrag) throw UsageError("--fine follows a --drag");
        steps->back().fine = true;
        steps->back().text += " fine";
        return true;
    }
    static constexpr std::pair<const char*, PanelStep::Kind> kSteps[] = {{"--click", PanelStep::kClick},
                                                                         {"--drag", PanelStep::kDrag},
                                                                         {"--key", PanelStep::kKey},
                                                                         {"--type", PanelStep::kType},
                                                                         {"--program", PanelStep::kProgram}};
    for (const auto& [name, kind] : kSteps) {
        if (!a.Option(name)) continue;
        const std::string& value = a.Value();
        // name + 2 drops the dashes, giving "drag 10,20,30,0"; CheckPanelSteps puts them back for
        // its message.
        PanelStep step{kind, std::string(name + 2) + " " + value};
        if (kind == PanelStep::kClick) ParseIntegers(name, value, 2, step.v);
        if (kind == PanelStep::kDrag) ParseIntegers(name, value, 4, step.v);
        if (kind == PanelStep::kProgram) {
            ParseIntegers(name, value, 1, step.v);
            // The upper bound depends on the plug-in and is left to CheckPanelSteps.
            if (step.v[0] < 0) throw UsageError("--program wants a program number from 0");
        }
        // One of the two slots ends up nonzero, and ApplyPanelStep picks the kind of input by it:
        // "up" gives {38, 0}, "enter" gives {0, 13}.
        if (kind == PanelStep::kKey) {
            step.v[0] = KeyCode(value);
            step.v[1] = CharacterKey(value);
            if (step.v[0] == 0 && step.v[1] == 0) throw UsageError("--key does not know '" + value + "'");
        }
        if (kind == PanelStep::kType) step.typed = value;
        steps->push_back(std::move(step));
        return true;
    }
    return false;
}

// Program numbers count from 0, so with 16 programs 15 passes and 16 fails. The first bad step is
// the one reported.
bool CheckPanelSteps(const std::vector<PanelStep>& steps, int32_t programs, std::string* error) {
    for (const PanelStep& step : steps)
        if (step.kind == PanelStep::kProgram && step.v[0] >= programs) {
            *error = "--" + step.text + ": the plug-in has " + std::to_string(programs) + " program(s)";
            return false;
        }
    return true;
}

bool ApplyPanelStep(vsthost::HostedPlugin& plugin, const PanelStep& step, const PanelSender& send) {
    constexpr uint32_t kMouseControl = 0x8;
    switch (step.kind) {
        case PanelStep::kClick:
            // && stops at the first piece the sender refuses, and the step then reports false.
            return send(vst2::kPanelPress, step.v[0], step.v[1], 0, 0) &&
                   send(vst2::kPanelRelease, step.v[0], step.v[1], 0, 0);
        case PanelStep::kDrag: {
            const uint32_t flags = step.fine ? kMouseControl : 0;
            bool ok = send(vst2::kPanelPress, step.v[0], step.v[1], 0, flags);
            // Ten moves, as a mouse reports a drag.
            for (int i = 1; i <= 10 && ok; ++i)
                ok = send(vst2::kPanelMove, step.v[0] + step.v[2] * i / 10, step.v[1] + step.v[3] * i / 10, 0,
                          flags);
            return ok && send(vst2::kPanelRelease, step.v[0] + step.v[2], step.v[1] + step.v[3], 0, flags);
        }
        case PanelStep::kKey:
            if (step.v[1] != 0) return send(vst2::kPanelChar, 0, 0, step.v[1], 0);
            return send(vst2::kPanelKeyDown, 0, 0, step.v[0], 0) &&
                   send(vst2::kPanelKeyUp, 0, 0, step.v[0], 0);
        case PanelStep::kType:
            // unsigned char keeps bytes from 0x80 up positive; a UTF-8 character of several bytes
            // goes out as one input per byte.
            for (unsigned char c : step.typed)
                if (!send(vst2::kPanelChar, 0, 0, c, 0)) return false;
            return true;
        case PanelStep::kProgram:
            plugin.Dispatch(vst2::effSetProgram, 0, step.v[0]);
            return true;
    }
    return false;
}


AutomationLog::AutomationLog(vsthost::HostedPlugin& plugin) {
    // The callback holds this and the plug-in by reference, so the log must stay at its address
    // for as long as automation calls can arrive, and the step given to During must stay alive
    // too.
    plugin.on_automate = [this, &plugin](int32_t index, float value) {
        host::JsonOut line;
        line["after"] = current_ ? current_->text : "";
        line["index"] = index;
        line["name"] = plugin.DispatchText(vst2::effGetParamName, index);
        line["value"] = value;
        line["display"] = plugin.DispatchText(vst2::effGetParamDisplay, index);
        lines_.push_back(host::JsonLine(line));
    };
}

bool AutomationLog::Write(const std::string& path) const {
    if (path.empty()) return true;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines_) file << line << '\n';
    // Closing flushes the buffer, so the test below also catches a write that fails late, such as
    // on a full disk.
    file.close();
    if (!file) return false;
    std::printf("events %s: %zu automation record(s)\n", path.c_str(), lines_.size());
    return true;
}

}  // namespace tl::cli
