/*
 * Makes the meter modules available to the engine by entering each class in the registry under its
 * name, paired with its static Create function.
 */
#include "dsp/meters/ug_freq_anal.h"
#include "dsp/meters/ug_led.h"
#include "dsp/meters/ug_monitor.h"
#include "dsp/meters/ug_peak_meter.h"
#include "dsp/meters/ug_scope.h"
#include "dsp/meters/ug_volt_meter.h"
#include "registry/module_families.h"
#include "registry/module_registry.h"

namespace tl {

// Only function pointers are handed over, so no meter is constructed here; an instance comes into
// being when its Create is called.
void RegisterMeterModules(ModuleRegistry& registry) {
    registry.RegisterEngineClass("ug_scope", &ug_scope::Create);
    registry.RegisterEngineClass("ug_freq_anal", &ug_freq_anal::Create);
    registry.RegisterEngineClass("ug_led", &ug_led::Create);
    registry.RegisterEngineClass("ug_peak_meter", &ug_peak_meter::Create);
    registry.RegisterEngineClass("ug_volt_meter", &ug_volt_meter::Create);
    registry.RegisterEngineClass("ug_monitor", &ug_monitor::Create);
}

}  // namespace tl
