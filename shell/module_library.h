// The module types this plug-in carries: every family's engine classes and
// the document's factories, gathered into a registry. This is where the
// layers meet: families and the document register with the registry, the
// engine describes each class's plugs.
//
// Threads: UI/control thread (registry creation).
#pragma once

#include <memory>
#include <string>

#include "registry/module_registry.h"

namespace tl {

// Calls every family's registration function (registry/module_families.h).
void RegisterModuleFamilies(ModuleRegistry& registry);

// A registry with the built-in rows, every module family registered and
// every plug description listed. Fits AcquireRegistry's builder.
std::unique_ptr<ModuleRegistry> CreateModuleRegistry(std::string folder, std::string library_name);

}  // namespace tl
