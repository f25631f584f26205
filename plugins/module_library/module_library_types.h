// Installs external module libraries into a registry: the engine class of
// the built-in "Plugin" type, and the maker that turns each "tlp" file a
// document carries into a module type.
//
// Threads: the thread that builds the registry.
#pragma once

#include "registry/module_registry.h"

namespace tl {

void RegisterModuleLibraryTypes(ModuleRegistry& registry);

}  // namespace tl
