// `tonelathe info PATCH [--json]`: everything a host sees of a plug-in.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/tonelathe/command.h"
#include "tools/tonelathe/plugin_source.h"

namespace tl::cli {
namespace {

constexpr const char* kUsage = "info PATCH [--json] [--plugin LIB]";
const char* const kCanDoTexts[] = {"receiveVstMidiEvent", "sendVstMidiEvent", "receiveVstEvents", "sendVstEvents"};

std::string Json(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

struct Pin {
    int index;
    std::string label, short_label;
    int32_t flags;
};

struct Param {
    int index;
    std::string name, label, display;
    float value;
    bool automatable;
};

int RunInfo(const Args& args) {
    std::string patch, plugin_lib;
    bool json = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--json") json = true;
        else if (args[i] == "--plugin" && i + 1 < args.size()) plugin_lib = args[++i];
        else if (patch.empty() && args[i][0] != '-') patch = args[i];
        else {
            std::fprintf(stderr, "usage: tonelathe %s\n", kUsage);
            return 2;
        }
    }
    if (patch.empty()) {
        std::fprintf(stderr, "usage: tonelathe %s\n", kUsage);
        return 2;
    }
    std::string error;
    auto plugin = LoadPluginFor(patch, plugin_lib, &error);
    if (!plugin) {
        std::fprintf(stderr, "tonelathe info: %s\n", error.c_str());
        return 1;
    }
    vst2::AEffect* fx = plugin->effect();
    const std::string name = plugin->DispatchText(vst2::effGetEffectName, 0, vst2::kVstMaxEffectNameLen);
    const std::string vendor = plugin->DispatchText(vst2::effGetVendorString, 0, vst2::kVstMaxVendorStrLen);
    const std::string product = plugin->DispatchText(vst2::effGetProductString, 0, vst2::kVstMaxProductStrLen);
    const intptr_t vendor_version = plugin->Dispatch(vst2::effGetVendorVersion);
    std::vector<std::pair<std::string, intptr_t>> can_do;
    for (const char* t : kCanDoTexts) can_do.push_back({t, plugin->Dispatch(vst2::effCanDo, 0, 0, const_cast<char*>(t))});
    std::vector<Pin> pins;
    for (int i = 0; i < fx->numOutputs; ++i) {
        vst2::VstPinProperties p{};
        if (plugin->Dispatch(vst2::effGetOutputProperties, i, 0, &p) == 0) continue;
        p.label[sizeof p.label - 1] = p.shortLabel[sizeof p.shortLabel - 1] = '\0';
        pins.push_back({i, p.label, std::string(p.shortLabel, strnlen(p.shortLabel, sizeof p.shortLabel)), p.flags});
    }
    std::vector<std::string> programs;
    for (int i = 0; i < 128; ++i) {
        char text[256] = {};
        if (plugin->Dispatch(vst2::effGetProgramNameIndexed, i, -1, text) == 0) text[0] = '\0';
        programs.push_back(text);
    }
    std::vector<Param> params;
    for (int i = 0; i < fx->numParams; ++i) {
        params.push_back({i, plugin->DispatchText(vst2::effGetParamName, i, 64),
                          plugin->DispatchText(vst2::effGetParamLabel, i, 64),
                          plugin->DispatchText(vst2::effGetParamDisplay, i, 64), plugin->GetParameter(i),
                          plugin->Dispatch(vst2::effCanBeAutomated, i) != 0});
    }
    const intptr_t current_program = plugin->Dispatch(vst2::effGetProgram);
    const bool has_editor = fx->flags & vst2::effFlagsHasEditor;

    if (json) {
        std::printf("{\"effect_name\":%s,\"vendor\":%s,\"product\":%s,\"vendor_version\":%lld,", Json(name).c_str(),
                    Json(vendor).c_str(), Json(product).c_str(), (long long)vendor_version);
        std::printf("\"unique_id\":%d,\"unique_id_text\":%s,\"num_inputs\":%d,\"num_outputs\":%d,\"flags\":%d,",
                    fx->uniqueID, Json(FourCCText(fx->uniqueID)).c_str(), fx->numInputs, fx->numOutputs, fx->flags);
        std::printf("\"is_synth\":%s,\"can_mono\":%s,\"can_replacing\":%s,\"has_editor\":%s,\"can_do\":{",
                    fx->flags & vst2::effFlagsIsSynth ? "true" : "false",
                    fx->flags & vst2::effFlagsCanMono ? "true" : "false",
                    fx->flags & vst2::effFlagsCanReplacing ? "true" : "false", has_editor ? "true" : "false");
        for (size_t i = 0; i < can_do.size(); ++i)
            std::printf("%s%s:%lld", i ? "," : "", Json(can_do[i].first).c_str(), (long long)can_do[i].second);
        std::printf("},\"outputs\":[");
        for (size_t i = 0; i < pins.size(); ++i)
            std::printf("%s{\"index\":%d,\"label\":%s,\"short_label\":%s,\"flags\":%d}", i ? "," : "", pins[i].index,
                        Json(pins[i].label).c_str(), Json(pins[i].short_label).c_str(), pins[i].flags);
        std::printf("],\"num_programs\":%d,\"current_program\":%lld,\"programs\":[", fx->numPrograms,
                    (long long)current_program);
        for (size_t i = 0; i < programs.size(); ++i) std::printf("%s%s", i ? "," : "", Json(programs[i]).c_str());
        std::printf("],\"num_params\":%d,\"parameters\":[", fx->numParams);
        for (size_t i = 0; i < params.size(); ++i)
            std::printf("%s{\"index\":%d,\"name\":%s,\"label\":%s,\"display\":%s,\"value\":%.9g,\"automatable\":%s}",
                        i ? "," : "", params[i].index, Json(params[i].name).c_str(), Json(params[i].label).c_str(),
                        Json(params[i].display).c_str(), double(params[i].value),
                        params[i].automatable ? "true" : "false");
        std::printf("]}\n");
        return 0;
    }

    std::printf("effect      %s\nvendor      %s\nproduct     %s (version %lld)\n", name.c_str(), vendor.c_str(),
                product.c_str(), (long long)vendor_version);
    std::printf("unique id   %d '%s'\nchannels    %d in, %d out\nflags       0x%x%s%s%s%s\n", fx->uniqueID,
                FourCCText(fx->uniqueID).c_str(), fx->numInputs, fx->numOutputs, unsigned(fx->flags),
                fx->flags & vst2::effFlagsIsSynth ? " synth" : "", fx->flags & vst2::effFlagsCanMono ? " mono" : "",
                fx->flags & vst2::effFlagsCanReplacing ? " replacing" : "", has_editor ? " editor" : "");
    for (const auto& [text, answer] : can_do) std::printf("canDo       %-20s %lld\n", text.c_str(), (long long)answer);
    for (const auto& p : pins)
        std::printf("output %-4d %s [%s] flags %d\n", p.index, p.label.c_str(), p.short_label.c_str(), p.flags);
    std::printf("programs    %d, current %lld\n", fx->numPrograms, (long long)current_program);
    for (int i = 0; i < fx->numPrograms && i < 128; ++i) std::printf("  %3d %s\n", i, programs[size_t(i)].c_str());
    std::printf("parameters  %d\n", fx->numParams);
    for (const auto& p : params)
        std::printf("  %3d %-24s %s %s (%.4f)%s\n", p.index, p.name.c_str(), p.display.c_str(), p.label.c_str(),
                    double(p.value), p.automatable ? "" : " not automatable");
    return 0;
}

const Command kInfo("info", kUsage, RunInfo);

}  // namespace
}  // namespace tl::cli
