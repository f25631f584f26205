#include "engine/controls/ug_combobox.h"
#include "engine/controls/ug_control_plugs.h"
#include "engine/controls/ug_patch_sel.h"
#include "engine/controls/ug_slider.h"
#include "engine/controls/ug_text_entry.h"
#include "registry/module_families.h"
#include "registry/module_registry.h"

namespace tl {

void RegisterControlModules(ModuleRegistry& registry) {
    registry.RegisterEngineClass("ug_slider", &ug_slider::Create);
    registry.RegisterEngineClass("ug_patch_sel", &ug_patch_sel::Create);
    registry.RegisterEngineClass("ug_control_plugs", &ug_control_plugs::Create);
    registry.RegisterEngineClass("ug_combobox", &ug_combobox::Create);
    registry.RegisterEngineClass("ug_text_entry", &ug_text_entry::Create);
}

}  // namespace tl
