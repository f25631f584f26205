/*
 * Formats a meter's current value as the label's text, and reserves room so that ordinary readings
 * do not resize it.
 */
#include "editor/module_controls/volt_meter_label.h"

#include <algorithm>

#include "dsp/meters/ug_volt_meter.h"
#include "editor/skin/skin.h"
#include "editor/text/text_renderer.h"

namespace tl::editor {

std::string VoltMeterReadout(double volts) {
    // The meter's own text takes a mean in sample units (a tenth of a Volt).
    return ug_volt_meter::VoltMeterText(float(volts * 0.1), false);
}

// The label keeps a reference, so the meter must outlive it.
VoltMeterLabel::VoltMeterLabel(doc::Ctl_VoltMeter& meter) : CMyTextLabel("", "control_label", 0), meter_(meter) {
    background_ = 0;  // black
    set_parameter(&meter);
}

void VoltMeterLabel::on_value_changed() { set_text(VoltMeterReadout(meter_.double_value(meter_.CurrentIndex()))); }

Point VoltMeterLabel::get_min_size() {
    const Point shown = CMyTextLabel::get_min_size();
    const FontSpec font = get_font(get_font_info(get_skin(), category_)).font;
    // The result is the larger size in each direction, so a reading longer than the sample still
    // gets its full width.
    const Point widest = DefaultTextRenderer().Measure(font, "-100.0");
    return {std::max(shown.x, widest.x), std::max(shown.y, widest.y)};
}

}  // namespace tl::editor
