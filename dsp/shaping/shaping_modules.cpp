/*
 * Registers the wave shaper's factory under its class name with the module registry.
 */
#include "dsp/shaping/ug_wave_shaper.h"
#include "registry/module_families.h"
#include "registry/module_registry.h"

namespace tl {

void RegisterShapingModules(ModuleRegistry& registry) {
    registry.RegisterEngineClass("ug_wave_shaper", &ug_wave_shaper::Create);
}

}  // namespace tl
