// Document objects made for a module type rather than read from a file.
#pragma once

#include <memory>

#include "document/model/module.h"

namespace tl {
class ModuleRegistry;
}

namespace tl::doc {

// A new module of the type: the document class the type asks for, its
// type's name as title, and one plug per description in order, each with
// its description's default.
std::unique_ptr<CUG> CreateModuleOfType(const Module_Info& type);

// Fills every type's document factory slot.
void RegisterDocumentFactories(ModuleRegistry& registry);

}  // namespace tl::doc
