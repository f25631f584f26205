/*
 * Ties three engine class names to the Create functions of their classes, so that the registry can
 * make these control modules by name.
 */
#include "engine/controls/ug_control_plugs.h"
#include "engine/controls/ug_patch_sel.h"
#include "engine/controls/ug_slider.h"
#include "registry/module_families.h"
#include "registry/module_registry.h"

namespace tl {

void RegisterControlModules(ModuleRegistry& registry) {
    registry.RegisterEngineClass("ug_slider", &ug_slider::Create);
    registry.RegisterEngineClass("ug_patch_sel", &ug_patch_sel::Create);
    registry.RegisterEngineClass("ug_control_plugs", &ug_control_plugs::Create);
}

}  // namespace tl
