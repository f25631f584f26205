// `tonelathe info PATCH [--json]`: everything a host sees of a plug-in.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/host/json.h"
#include "tools/tonelathe/command.h"
#include "tools/tonelathe/plugin_source.h"

namespace tl::cli {
namespace {

// Asked word for word through effCanDo; the strings also serve as labels in the text output and as
// keys under can_do in JSON.
const char* const kCanDoTexts[] = {"receiveVstMidiEvent", "sendVstMidiEvent", "receiveVstEvents", "sendVstEvents"};

// One answered output pin. The index is kept because refused pins are left out, so the position in
// the list may differ from the pin number.
struct Pin {
    int index;
    std::string label, short_label;
    int32_t flags;
};

// What the plug-in says of one parameter at the time of the query; display is its own text for the
// value, and value the raw number from GetParameter.
struct Param {
    int index;
    std::string name, label, display;
    float value;
    bool automatable;
};

}  // namespace

// Asks the plug-in for everything first and only then prints, as one JSON line or as text, so both
// forms show the same answers. The JSON form returns early.
int RunInfo(const Args& args) {
    std::string patch, plugin_lib;
    bool json = false;
    for (ArgCursor a(args); !a.Done();) {
        if (a.Option("--json")) json = true;
        else if (a.Option("--plugin")) plugin_lib = a.Value();
        else a.Positional(&patch, "PATCH");
    }
    if (patch.empty()) throw UsageError("info wants a PATCH");
    std::string error;
    auto plugin = LoadPluginFor(patch, plugin_lib, &error);
    if (!plugin) return Fail("info", error);
    vst2::AEffect* fx = plugin->effect();
    const std::string name = plugin->DispatchText(vst2::effGetEffectName, 0, vst2::kVstMaxEffectNameLen);
    const std::string vendor = plugin->DispatchText(vst2::effGetVendorString, 0, vst2::kVstMaxVendorStrLen);
    const std::string product = plugin->DispatchText(vst2::effGetProductString, 0, vst2::kVstMaxProductStrLen);
    const intptr_t vendor_version = plugin->Dispatch(vst2::effGetVendorVersion);
    std::vector<std::pair<std::string, intptr_t>> can_do;
    // The answer is kept as a number and not reduced to yes or no, since effCanDo can also give a
    // negative answer or zero for unknown. The cast is there because the dispatcher's pointer
    // argument is not const; the text is only meant to be read.
    for (const char* t : kCanDoTexts) can_do.push_back({t, plugin->Dispatch(vst2::effCanDo, 0, 0, const_cast<char*>(t))});
    std::vector<Pin> pins;
    for (int i = 0; i < fx->numOutputs; ++i) {
        vst2::VstPinProperties p{};
        // A pin the plug-in gives no properties for is skipped: if output 1 of 3 answers 0, the
        // list holds pins 0 and 2.
        if (plugin->Dispatch(vst2::effGetOutputProperties, i, 0, &p) == 0) continue;
        // The plug-in may fill a label to its last byte, so both are terminated by force before
        // they are read as strings.
        p.label[sizeof p.label - 1] = p.shortLabel[sizeof p.shortLabel - 1] = '\0';
        pins.push_back({i, p.label, std::string(p.shortLabel, strnlen(p.shortLabel, sizeof p.shortLabel)), p.flags});
    }
    std::vector<std::string> programs;
    // Asks for 128 names whatever numPrograms says, so the vector has exactly 128 entries and the
    // index is the program number.
    for (int i = 0; i < 128; ++i) {
        char text[256] = {};
        // An unanswered program becomes an empty name, which also discards anything written to the
        // buffer, and keeps its place so that later names do not shift.
        if (plugin->Dispatch(vst2::effGetProgramNameIndexed, i, -1, text) == 0) text[0] = '\0';
        programs.push_back(text);
    }
    std::vector<Param> params;
    for (int i = 0; i < fx->numParams; ++i) {
        // Braced initialisers are evaluated left to right, so the plug-in gets these calls in the
        // order written, parameter by parameter.
        params.push_back({i, plugin->DispatchText(vst2::effGetParamName, i, 64),
                          plugin->DispatchText(vst2::effGetParamLabel, i, 64),
                          plugin->DispatchText(vst2::effGetParamDisplay, i, 64), plugin->GetParameter(i),
                          plugin->Dispatch(vst2::effCanBeAutomated, i) != 0});
    }
    const intptr_t current_program = plugin->Dispatch(vst2::effGetProgram);
    // Turns the masked bit into a plain bool; the JSON form writes it as such and the text form
    // picks a word by it.
    const bool has_editor = fx->flags & vst2::effFlagsHasEditor;

    if (json) {
        host::JsonOut o;
        o["effect_name"] = name;
        o["vendor"] = vendor;
        o["product"] = product;
        o["vendor_version"] = int64_t(vendor_version);
        o["unique_id"] = fx->uniqueID;
        o["unique_id_text"] = FourCCText(fx->uniqueID);
        o["num_inputs"] = fx->numInputs;
        o["num_outputs"] = fx->numOutputs;
        o["flags"] = fx->flags;
        o["is_synth"] = (fx->flags & vst2::effFlagsIsSynth) != 0;
        o["can_mono"] = (fx->flags & vst2::effFlagsCanMono) != 0;
        o["can_replacing"] = (fx->flags & vst2::effFlagsCanReplacing) != 0;
        o["has_editor"] = has_editor;
        // Created as an object up front, as the arrays below are created as arrays, so that each
        // keeps its type even with no entries.
        o["can_do"] = host::JsonOut::object();
        for (const auto& [text, answer] : can_do) o["can_do"][text] = int64_t(answer);
        o["outputs"] = host::JsonOut::array();
        for (const Pin& p : pins)
            o["outputs"].push_back({{"index", p.index}, {"label", p.label}, {"short_label", p.short_label}, {"flags", p.flags}});
        o["num_programs"] = fx->numPrograms;
        o["current_program"] = int64_t(current_program);
        // All 128 entries go out here, also beyond num_programs; a reader that wants the plug-in's
        // own programs has to cut the list at that count.
        o["programs"] = programs;
        o["num_params"] = fx->numParams;
        o["parameters"] = host::JsonOut::array();
        for (const Param& p : params)
            o["parameters"].push_back({{"index", p.index},
                                       {"name", p.name},
                                       {"label", p.label},
                                       {"display", p.display},
                                       {"value", p.value},
                                       {"automatable", p.automatable}});
        std::printf("%s\n", host::JsonLine(o).c_str());
        return 0;
    }

    std::printf("effect      %s\nvendor      %s\nproduct     %s (version %lld)\n", name.c_str(), vendor.c_str(),
                product.c_str(), (long long)vendor_version);
    // The raw flags come first in hexadecimal, then a word for each known bit that is set, so bits
    // without a word can still be seen.
    std::printf("unique id   %d '%s'\nchannels    %d in, %d out\nflags       0x%x%s%s%s%s\n", fx->uniqueID,
                FourCCText(fx->uniqueID).c_str(), fx->numInputs, fx->numOutputs, unsigned(fx->flags),
                fx->flags & vst2::effFlagsIsSynth ? " synth" : "", fx->flags & vst2::effFlagsCanMono ? " mono" : "",
                fx->flags & vst2::effFlagsCanReplacing ? " replacing" : "", has_editor ? " editor" : "");
    // intptr_t differs in width between platforms, hence the cast to match %lld.
    for (const auto& [text, answer] : can_do) std::printf("canDo       %-20s %lld\n", text.c_str(), (long long)answer);
    for (const auto& p : pins)
        std::printf("output %-4d %s [%s] flags %d\n", p.index, p.label.c_str(), p.short_label.c_str(), p.flags);
    std::printf("programs    %d, current %lld\n", fx->numPrograms, (long long)current_program);
    // Unlike the JSON form, the text lists only the plug-in's own programs: 16 lines for 16
    // programs. The bound of 128 keeps the index inside the vector when a plug-in reports more.
    for (int i = 0; i < fx->numPrograms && i < 128; ++i) std::printf("  %3d %s\n", i, programs[size_t(i)].c_str());
    std::printf("parameters  %d\n", fx->numParams);
    for (const auto& p : params)
        std::printf("  %3d %-24s %s %s (%.4f)%s\n", p.index, p.name.c_str(), p.display.c_str(), p.label.c_str(),
                    double(p.value), p.automatable ? "" : " not automatable");
    return 0;
}

}  // namespace tl::cli
