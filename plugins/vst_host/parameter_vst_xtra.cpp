/*
 * Both program slots work on the plug-in's current program: ValueText and SetFromText branch on
 * kind_, and SetNormalised turns a position into a program number and passes it on as text.
 */
#include "plugins/vst_host/parameter_vst_xtra.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "plugins/vst_host/vst_host_app.h"

namespace tl::vst_host {

std::string parameter_vst_xtra::ValueText() const {
    VST_Wrapper& w = app_.wrapper();
    const int32_t current = w.GetProgram();
    if (kind_ == kProgram) return std::to_string(current);
    if (current >= 0 && size_t(current) < w.program_names.size()) return w.program_names[size_t(current)];
    return w.GetProgramName();
}

void parameter_vst_xtra::SetFromText(const std::string& text) {
    VST_Wrapper& w = app_.wrapper();
    if (kind_ == kProgram) {
        const long program = std::strtol(text.c_str(), nullptr, 10);
        // A number outside 0 to ProgramCount() - 1 selects nothing, though the watchers are still
        // notified below.
        if (program >= 0 && program < w.ProgramCount()) w.SetProgram(int32_t(program));
    } else {
        w.SetProgramName(text);
    }
    NotifyWatchers(doc::kNotifyValueChanged, 0);
}

std::string parameter_vst_xtra::EnumList() const {
    const auto& names = app_.wrapper().program_names;
    std::string list;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) list += ",";
        list += names[i];
        // The names "Lead" and "Bass" give "Lead=0,Bass", which ties the first entry to program 0.
        if (i == 0 && !names[i].empty()) list += "=0";
    }
    return list;
}

float parameter_vst_xtra::GetNormalised() const {
    const int32_t count = app_.wrapper().ProgramCount();
    // With 5 programs, program 2 reads 2 / 4 = 0.5. One program or none reads 0, which avoids a
    // division by zero.
    return count > 1 ? float(app_.wrapper().GetProgram()) / float(count - 1) : 0.f;
}

void parameter_vst_xtra::SetNormalised(float x) {
    const int32_t count = app_.wrapper().ProgramCount();
    if (count < 1) return;
    const int32_t program = std::clamp(int32_t(std::lround(std::clamp(x, 0.f, 1.f) * float(count - 1))), 0, count - 1);
    SetFromText(std::to_string(program));
}

}  // namespace tl::vst_host
