/*
 * Carries a display value from an engine module's feed to the document module that shows it.
 * TakeMeterData chooses the reader by the document module's type; the reader checks that the
 * engine module matches, takes a waiting value, scales it and passes it to StoreMeterValue, which
 * stores it before telling the watchers.
 */
#include "editor/module_controls/meter_refresh.h"

#include <algorithm>
#include <cmath>

#include "document/model/control.h"
#include "document/model/plug.h"
#include "dsp/meters/ug_led.h"
#include "dsp/meters/ug_peak_meter.h"
#include "dsp/meters/ug_volt_meter.h"

namespace tl::editor {

namespace {

void StoreMeterValue(doc::CControl& meter, double value) {
    meter.set_double_value(meter.CurrentIndex(), double(float(value)));
    meter.NotifyWatchers(doc::kNotifyValueChanged, 1);
}

// A one-step percent meter (LED, level bar): 0..100 becomes 0..1.
template <class Engine>
bool TakePercent(doc::CControl& meter, tl::ug_base& engine_module) {
    auto* engine = dynamic_cast<Engine*>(&engine_module);
    if (engine == nullptr) return false;
    float value;
    // Without a new value nothing is stored and no watcher is told, so the meter keeps its last
    // reading.
    if (engine->feed().Take(value)) StoreMeterValue(meter, double(value) * 0.01);
    return true;
}

bool TakeVolts(doc::Ctl_VoltMeter& meter, tl::ug_base& engine_module) {
    auto* engine = dynamic_cast<ug_volt_meter*>(&engine_module);
    if (engine == nullptr) return false;
    float mean;
    if (!engine->feed().Take(mean)) return true;
    const doc::CPlug2* mode = meter.FindPlug("Mode");
    double volts = mean;
    // Rounding could leave a mean slightly below zero, whose root would be NaN, hence the floor at
    // 0. In this mode a mean of 0.25 becomes 0.5 and is stored as 5; without the plug the mean
    // itself is used.
    if (mode != nullptr && mode->value() == "1") volts = std::sqrt(std::max(volts, 0.0));
    StoreMeterValue(meter, volts * 10);
    return true;
}

}  // namespace

bool TakeMeterData(doc::CUG& module, tl::ug_base& engine_module) {
    if (auto* led = dynamic_cast<doc::Ctl_LED*>(&module)) return TakePercent<ug_led>(*led, engine_module);
    if (auto* peak = dynamic_cast<doc::Ctl_PeakMeter*>(&module)) return TakePercent<ug_peak_meter>(*peak, engine_module);
    if (auto* volts = dynamic_cast<doc::Ctl_VoltMeter*>(&module)) return TakeVolts(*volts, engine_module);
    return false;
}

}  // namespace tl::editor
