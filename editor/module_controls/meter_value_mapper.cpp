/*
 * Reads a meter's stored text as a 0..1 position and passes value changes on to the bound control.
 */
#include "editor/module_controls/meter_value_mapper.h"

#include <algorithm>
#include <cmath>

#include "document/model/value_text.h"
#include "editor/controls/bitmap_control.h"

namespace tl::editor {

float MeterValueMapper::get_normalised() const {
    const doc::generic_parameter* p = parameter();
    if (p == nullptr) return 0.f;
    const double v = doc::ParseDecimalDouble(p->ValueText());
    // Tested before the clamp because NaN would pass through std::clamp; infinities also give 0,
    // not 1.
    return std::isfinite(v) ? float(std::clamp(v, 0.0, 1.0)) : 0.f;
}

void MeterValueMapper::on_value_changed() {
    if (control_ != nullptr) control_->on_value_changed();
}

}  // namespace tl::editor
