/*
 * Enters the two host modules in the registry, each under the same text its ClassName() returns.
 */
#include "engine/hostio/ug_vst_in.h"
#include "engine/hostio/ug_vst_out.h"
#include "registry/module_families.h"
#include "registry/module_registry.h"

namespace tl {

void RegisterHostIoModules(ModuleRegistry& registry) {
    registry.RegisterEngineClass("ug_vst_in", &ug_vst_in::Create);
    registry.RegisterEngineClass("ug_vst_out", &ug_vst_out::Create);
}

}  // namespace tl
