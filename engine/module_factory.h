// Engine modules by type: the engine's side of the registry. The registry
// keeps factories as plain function pointers; creating a module and listing
// a class's plugs need the engine, so they live here.
//
// Threads: construction only (the registry's own thread rules apply).
#pragma once

#include <memory>
#include <string_view>

#include "registry/module_registry.h"

namespace tl {

class ug_base;

// The registry's describer: a temporary module of the factory's class lists
// its plugs; the member addresses, which belong to it, are cleared.
void DescribeEngineClass(ModuleFactory factory, InterfaceList& list);

// A new module of the type (plugs not made), or nullptr for types without
// one. Types whose engine class has not been registered throw
// std::runtime_error naming the type: a document that needs one cannot be
// played.
std::unique_ptr<ug_base> CreateModule(const Module_Info& type);

// A module of the named type with its plugs made. nullptr if the name is
// unknown or the type has no engine module; throws like
// CreateModule when its class is missing.
std::unique_ptr<ug_base> CreateModuleByName(const ModuleRegistry& registry, std::string_view name);

}  // namespace tl
