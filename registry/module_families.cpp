#include "registry/module_families.h"

namespace tl {

void RegisterModuleFamilies(ModuleRegistry& registry) {
    RegisterSpineModules(registry);
}

}  // namespace tl
