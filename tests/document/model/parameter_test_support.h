// Small patches built in code for the parameter, state chunk and program
// file tests (and the state chunk fuzz target): a container and controls
// appended in a known order.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/model/container.h"
#include "document/model/control.h"
#include "document/model/generic_parameter.h"

namespace tl::doc::testing {

template <class T>
T* AppendControl(CContainer& c, const std::string& title, int32_t id) {
    auto control = std::make_unique<T>();
    control->set_title(title);
    control->set_identifier(id);
    T* raw = control.get();
    c.AppendChild(std::move(control));
    return raw;
}

inline void AddSetting(CUG& module, const std::string& name, const std::string& value) {
    auto plug = std::make_unique<CPlugNameable>();
    plug->set_name(name);
    plug->set_value(value);
    module.AddPlug(std::move(plug));
}

// Keeps what it was told.
struct RecordingWatcher : Notifiable {
    struct Note {
        generic_parameter* source;
        int32_t code;
        int32_t argument;
        bool operator==(const Note&) const = default;
    };
    void OnNotify(generic_parameter* source, int32_t code, int32_t argument) override {
        notes.push_back({source, code, argument});
    }
    std::vector<Note> notes;
};

// A patch with a slider, a list entry and a text entry whose values differ
// in every program, and some renamed programs.
// Unfilled, it has the same controls with their initial values.
struct ThreeControlPatch {
    explicit ThreeControlPatch(bool filled = true) {
        slider = AppendControl<Ctl_Slider>(patch, "Cutoff", 215);
        combo = AppendControl<Ctl_Combo>(patch, "Wave", 216);
        text = AppendControl<Ctl_Text>(patch, "File", 217);
        if (!filled) return;
        for (int k = 0; k < kProgramCount; ++k) {
            slider->set_double_value(k, 0.25 * k);
            combo->set_int_value(k, k % 5 - 2);
            text->set_text_value(k, "take " + std::to_string(k));
        }
        patch.set_program_name(3, "Lead");
        patch.set_program_name(127, "Last one");
        patch.set_current_program(3);
    }
    std::vector<CControl*> order() const { return {slider, combo, text}; }
    CContainer patch;
    Ctl_Slider* slider;
    Ctl_Combo* combo;
    Ctl_Text* text;
};

}  // namespace tl::doc::testing
