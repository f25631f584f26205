/*
 * Hands the registry a class name and a static Create function for each mixing and arithmetic
 * module. Only function pointers are passed, so no module is built here.
 */
#include "dsp/mixing/ug_cross_fade.h"
#include "dsp/mixing/ug_math_ceil.h"
#include "dsp/mixing/ug_math_div.h"
#include "dsp/mixing/ug_math_floor.h"
#include "dsp/mixing/ug_math_mult.h"
#include "dsp/mixing/ug_math_sub.h"
#include "dsp/mixing/ug_multiplier.h"
#include "dsp/mixing/ug_pan.h"
#include "dsp/mixing/ug_vca.h"
#include "registry/module_families.h"
#include "registry/module_registry.h"

namespace tl {

void RegisterMixingModules(ModuleRegistry& registry) {
    registry.RegisterEngineClass("ug_vca", &ug_vca::Create);
    registry.RegisterEngineClass("ug_pan", &ug_pan::Create);
    // ug_cross_fade needs its own Create: it derives from ug_pan, so without one this line would
    // still compile and register a panner.
    registry.RegisterEngineClass("ug_cross_fade", &ug_cross_fade::Create);
    registry.RegisterEngineClass("ug_multiplier", &ug_multiplier::Create);
    registry.RegisterEngineClass("ug_math_mult", &ug_math_mult::Create);
    registry.RegisterEngineClass("ug_math_div", &ug_math_div::Create);
    registry.RegisterEngineClass("ug_math_sub", &ug_math_sub::Create);
    registry.RegisterEngineClass("ug_math_ceil", &ug_math_ceil::Create);
    registry.RegisterEngineClass("ug_math_floor", &ug_math_floor::Create);
}

}  // namespace tl
