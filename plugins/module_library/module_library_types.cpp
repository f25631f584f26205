/*
 * Connects library modules to a registry by handing it two callbacks: an engine class factory and
 * a type maker.
 */
#include "plugins/module_library/module_library_types.h"

#include "plugins/module_library/module_info_plugin.h"
#include "plugins/module_library/ug_plugin.h"

namespace tl {

void RegisterModuleLibraryTypes(ModuleRegistry& registry) {
    registry.RegisterEngineClass("ug_plugin", &ug_plugin::Create);
    registry.SetLibraryTypeMaker(&MakeModuleLibraryType);
}

}  // namespace tl
