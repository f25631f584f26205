// The two slots a hosted plug-in's parameters end with: "Program" (the
// current program's number; setting it selects a program; a list of the
// program names) and "Program Name" (the current program's name, a text;
// setting it renames the program).
//
// Threads: the user-interface thread, as parameter_vst.
#pragma once

#include "plugins/vst_host/parameter_vst.h"
#include "registry/plug_types.h"

namespace tl::vst_host {

class parameter_vst_xtra final : public parameter_vst {
public:
    enum Kind : int32_t { kProgram = 0, kProgramName = 1 };
    parameter_vst_xtra(VST_HostApp& app, int32_t slot, Kind kind) : parameter_vst(app, slot), kind_(kind) {}

    bool automatable() const override { return false; }
    // A list of the program names to choose from, and a text to edit: a
    // generic panel shows a combo box and an edit box, not knobs.
    int32_t datatype() const override { return kind_ == kProgram ? DT_ENUM : DT_TEXT; }
    std::string name() const override { return kind_ == kProgram ? "Program" : "Program Name"; }
    std::string ValueText() const override;
    void SetFromText(const std::string& text) override;
    std::string DisplayText() const override { return ValueText(); }
    std::string UnitLabel() const override { return {}; }
    std::string EnumList() const override;
    float GetNormalised() const override;
    void SetNormalised(float x) override;
    Kind kind() const { return kind_; }

private:
    const Kind kind_;
};

}  // namespace tl::vst_host
