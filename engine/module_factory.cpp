/*
 * Builds modules from their registered types. A typed factory is preferred to a plain one; a
 * panel-only type without either gives nullptr, and other types without one throw. Looking up by
 * name also gives nullptr for an unknown name.
 */
#include "engine/module_factory.h"

#include <stdexcept>

#include "engine/ug_base.h"

namespace tl {

void DescribeEngineClass(ModuleFactory factory, InterfaceList& list) {
    std::unique_ptr<ug_base> module = factory();
    module->ListInterface(list);
    for (InterfaceObject& d : list) {
        // These addresses may point into the temporary module, which is destroyed on return, so
        // they must not outlive this call.
        d.value_address = nullptr;
        d.buffer_pointer_target = nullptr;
    }
}

std::unique_ptr<ug_base> CreateModule(const Module_Info& type) {
    if (type.create_typed_module) return type.create_typed_module(type);
    if (type.create_module) return type.create_module();
    if (type.IsPanelOnly()) return nullptr;
    throw std::runtime_error("Module type \"" + type.name + "\" (" + type.GetId() + ") has no engine module yet (" +
                             type.engine_class + " is not built)");
}

std::unique_ptr<ug_base> CreateModuleByName(const ModuleRegistry& registry, std::string_view name) {
    const Module_Info* info = registry.Entry(registry.FindIdByName(name));
    if (!info) return nullptr;
    std::unique_ptr<ug_base> module = CreateModule(*info);
    if (module) module->CreatePlugs();
    return module;
}

}  // namespace tl
