#include "registry/module_families.h"

namespace tl {

void RegisterModuleFamilies(ModuleRegistry& registry) {
    RegisterSpineModules(registry);
    doc::RegisterDocumentFactories(registry);
}

}  // namespace tl
