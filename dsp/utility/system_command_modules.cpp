/*
 * Registers the factory of ug_system_command under its class name in the given module registry.
 */
#include "dsp/utility/ug_system_command.h"
#include "registry/module_families.h"
#include "registry/module_registry.h"

namespace tl {

void RegisterSystemCommandModules(ModuleRegistry& registry) {
    registry.RegisterEngineClass("ug_system_command", &ug_system_command::Create);
}

}  // namespace tl
