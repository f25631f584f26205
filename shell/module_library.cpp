#include "shell/module_library.h"

#include "engine/module_factory.h"
#include "registry/module_families.h"

namespace tl {

void RegisterModuleFamilies(ModuleRegistry& registry) {
    RegisterSpineModules(registry);
    RegisterOscillatorModules(registry);
    RegisterFilterModules(registry);
    RegisterMixingModules(registry);
    RegisterEnvelopeModules(registry);
    RegisterPolyphonyModules(registry);
    RegisterControlModules(registry);
    RegisterMidiModules(registry);
    RegisterConstructionModules(registry);
    RegisterHostIoModules(registry);
    doc::RegisterDocumentFactories(registry);
}

std::unique_ptr<ModuleRegistry> CreateModuleRegistry(std::string folder, std::string library_name) {
    auto registry = std::make_unique<ModuleRegistry>(std::move(folder), std::move(library_name));
    RegisterModuleFamilies(*registry);
    registry->FillDescriptions(&DescribeEngineClass);
    return registry;
}

}  // namespace tl
