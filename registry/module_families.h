// Every module family registers its engine classes here, explicitly: a
// static library drops object files nobody references, so self-registering
// statics would silently lose module types.
//
// To add a family: declare its function below and call it from
// RegisterModuleFamilies in module_families.cpp.
#pragma once

namespace tl {

class ModuleRegistry;

// Calls every family's registration function. Run once per registry.
void RegisterModuleFamilies(ModuleRegistry& registry);

// "Float Adder", "MIDI Adder2" / "MIDI Adder(obsolete)", "IO Mod".
void RegisterSpineModules(ModuleRegistry& registry);

// Document objects of every type (document/model/document_factories.cpp).
namespace doc { void RegisterDocumentFactories(ModuleRegistry& registry); }

}  // namespace tl
