/*
 * Lets the families called here add their engine classes to one registry, then the document side
 * its factories. The registry must already hold its built-in types, since RegisterEngineClass
 * throws for a class no entry uses.
 */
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

}  // namespace tl
