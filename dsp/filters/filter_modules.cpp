/*
 * Binds six engine class names to the static Create functions of the filter classes, so that a
 * module can be built from its name. The one-pole, its high-pass and the all-pass return the same
 * strings from ClassName(), so a rename has to change both.
 */
#include "dsp/filters/ug_filter_1pole.h"
#include "dsp/filters/ug_filter_1pole_hp.h"
#include "dsp/filters/ug_filter_allpass.h"
#include "dsp/filters/ug_filter_biquad.h"
#include "dsp/filters/ug_filter_eq_parametric.h"
#include "dsp/filters/ug_filter_sv.h"
#include "registry/module_families.h"
#include "registry/module_registry.h"

namespace tl {

void RegisterFilterModules(ModuleRegistry& registry) {
    registry.RegisterEngineClass("ug_filter_sv", &ug_filter_sv::Create);
    registry.RegisterEngineClass("ug_filter_1pole", &ug_filter_1pole::Create);
    registry.RegisterEngineClass("ug_filter_1pole_hp", &ug_filter_1pole_hp::Create);
    registry.RegisterEngineClass("ug_filter_biquad", &ug_filter_biquad::Create);
    registry.RegisterEngineClass("ug_filter_allpass", &ug_filter_allpass::Create);
    registry.RegisterEngineClass("ug_filter_eq_parametric", &ug_filter_eq_parametric::Create);
}

}  // namespace tl
