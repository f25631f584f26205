/*
 * Ties the engine class name "ug_container" to a factory, so that the registry can make container
 * modules by name.
 */
#include "engine/ug_container.h"
#include "registry/module_families.h"
#include "registry/module_registry.h"

namespace tl {

namespace {
std::unique_ptr<ug_base> CreateContainer() { return std::make_unique<ug_container>(); }
}  // namespace

void RegisterConstructionModules(ModuleRegistry& registry) {
    registry.RegisterEngineClass("ug_container", &CreateContainer);
}

}  // namespace tl
