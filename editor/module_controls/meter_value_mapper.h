// Binds a meter's bitmap control (an LED, a level bar) to the meter
// module's stored value, which is already the control's 0..1 position: a
// lit LED stores 1, a full bar 1. (A double parameter's generic normalised
// form is a tenth of its value, which would show a lit LED as a tenth.)
// Display only: the control never sets the value.
//
// Threads: the user-interface thread.
#pragma once

#include "editor/binding/control_mapper.h"

namespace tl::editor {

class MeterValueMapper final : public control_mapper_bmc, private ParamWatcher {
public:
    explicit MeterValueMapper(doc::generic_parameter* parameter) { set_parameter(parameter); }
    // The stored value, held to 0..1 (0 for a text that is not a number).
    float get_normalised() const override;

private:
    void on_value_changed() override;
};

}  // namespace tl::editor
