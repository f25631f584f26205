/*
 * Registers the two delay modules as engine classes, each under the name its ClassName() returns.
 */
#include "dsp/delays/ug_delay.h"
#include "dsp/delays/ug_delay2.h"
#include "registry/module_families.h"
#include "registry/module_registry.h"

namespace tl {

void RegisterDelayModules(ModuleRegistry& registry) {
    registry.RegisterEngineClass("ug_delay", &ug_delay::Create);
    registry.RegisterEngineClass("ug_delay2", &ug_delay2::Create);
}

}  // namespace tl
