/*
 * Fills a module registry with the utility engine classes, pairing a text key with the address of
 * the matching class's static Create function. Only addresses are handed over, so no module is
 * built here; construction waits until something calls Create. The function keeps no state of its
 * own and writes solely to the registry passed in by reference, which must exist before the call.
 */
#include "dsp/utility/inert_module.h"
#include "dsp/utility/ug_clipper.h"
#include "dsp/utility/ug_denormal_detect.h"
#include "dsp/utility/ug_denormal_stop.h"
#include "dsp/utility/ug_fixed_values.h"
#include "dsp/utility/ug_inverter.h"
#include "dsp/utility/ug_obs_push_button.h"
#include "dsp/utility/ug_peak_det.h"
#include "dsp/utility/ug_quantiser.h"
#include "dsp/utility/ug_rectifier.h"
#include "dsp/utility/ug_sample_hold.h"
#include "dsp/utility/ug_switch.h"
#include "dsp/utility/ug_switch2.h"
#include "dsp/utility/ug_test_tone.h"
#include "dsp/utility/ug_voltage_to_enum.h"
#include "registry/module_families.h"
#include "registry/module_registry.h"

namespace tl {

void RegisterUtilityModules(ModuleRegistry& registry) {
    registry.RegisterEngineClass("ug_sample_hold", &ug_sample_hold::Create);
    registry.RegisterEngineClass("ug_quantiser", &ug_quantiser::Create);
    registry.RegisterEngineClass("ug_clipper", &ug_clipper::Create);
    registry.RegisterEngineClass("ug_rectifier", &ug_rectifier::Create);
    // Also "Phaser", "Tester" and the four "UConverter" types.
    registry.RegisterEngineClass("ug_inverter", &ug_inverter::Create);
    registry.RegisterEngineClass("ug_peak_det", &ug_peak_det::Create);
    // Also "Z-Filter obsolete".
    registry.RegisterEngineClass("ug_switch", &ug_switch::Create);
    registry.RegisterEngineClass("ug_switch2", &ug_switch2::Create);
    registry.RegisterEngineClass("ug_fixed_values", &ug_fixed_values::Create);
    registry.RegisterEngineClass("ug_voltage_to_enum", &ug_voltage_to_enum::Create);
    registry.RegisterEngineClass("ug_denormal_detect", &ug_denormal_detect::Create);
    registry.RegisterEngineClass("ug_denormal_stop", &ug_denormal_stop::Create);
    registry.RegisterEngineClass("ug_test_tone", &ug_test_tone::Create);
    // The v1 is part of the key, so these two entries stay distinct from "ug_switch" and
    // "ug_switch2" above.
    registry.RegisterEngineClass("ug_obs_USwitch_v1", &ug_obs_USwitch_v1::Create);
    registry.RegisterEngineClass("ug_obs_USwitch2_v1", &ug_obs_USwitch2_v1::Create);
    registry.RegisterEngineClass("ug_obs_UPushButton", &ug_obs_UPushButton::Create);
    // Key and class name are spelled alike, but the compiler does not tie them together: renaming
    // a class leaves its string unchanged, and a mistyped string still compiles.
    registry.RegisterEngineClass("UThrasher", &UThrasher::Create);
    registry.RegisterEngineClass("UFreqResp", &UFreqResp::Create);
    registry.RegisterEngineClass("ug_soundcard_out", &ug_soundcard_out::Create);
    registry.RegisterEngineClass("ug_soundcard_in", &ug_soundcard_in::Create);
}

}  // namespace tl
