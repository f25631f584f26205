/*
 * Builds document objects from registry entries instead of from a file. RegisterDocumentFactories
 * puts DocumentObjectFor in each type's slot; that function finds the entry in the current
 * registry, tries the panel objects and otherwise calls CreateModuleOfType. The latter picks the
 * class by type number, then adds the title and plugs from the type's descriptions.
 */
#include "document/model/document_factories.h"

#include <functional>
#include <map>

#include "document/model/container.h"
#include "document/model/module_classes.h"
#include "document/model/panel_objects.h"
#include "document/model/sequencer_controls.h"
#include "registry/module_registry.h"

namespace tl::doc {

namespace {

// Returns the base pointer for each class, so that all these functions share one signature and fit
// in the map.
template <class T>
std::unique_ptr<CUG> Make() {
    return std::make_unique<T>();
}

// Module types whose document object is not a plain module.
const std::map<int32_t, std::unique_ptr<CUG> (*)()>& SpecialClasses() {
    // Keyed by registry index. Several indices may share a class, as 20 and 77 do; one that is
    // absent, such as 4, becomes a plain CUG.
    static const std::map<int32_t, std::unique_ptr<CUG> (*)()> classes = {
        {3, &Make<CContainer>},       {5, &Make<Ctl_Slider>},     {6, &Make<Ctl_Text>},
        {7, &Make<Ctl_Combo>},        {15, &Make<Ctl_PatchSel>},  {20, &Make<Ctl_tty>},
        {77, &Make<Ctl_tty>},         {33, &Make<Ctl_PushButton>}, {38, &Make<CSwitch>},
        {39, &Make<CSwitch>},         {40, &Make<Ctl_VST_Plugin>}, {44, &Make<CStepSeq2>},
        {45, &Make<CLED>},            {46, &Make<CDrumSeq>},      {47, &Make<Ctl_WaveShape>},
        {49, &Make<Ctl_LED>},         {59, &Make<Ctl_FreqResp>},  {60, &Make<Ctl_PeakMeter>},
        {63, &Make<Ctl_Scope>},       {64, &Make<Ctl_Keyboard2>}, {68, &Make<Ctl_FreqAn>},
        {76, &Make<Ctl_WaveShape2>},  {78, &Make<Ctl_GenProg>},   {86, &Make<Ctl_SamplePlay2>},
        {90, &Make<CMidiAutomator>},  {96, &Make<Ctl_Env_Edit>},  {100, &Make<Ctl_VoltMeter>},
        {113, &Make<CPlugin>},        {114, &Make<Cosc_sf>},      {121, &Make<CControlPlugs>},
    };
    return classes;
}

// Panel objects are document objects but not modules; their factories live
// beside the modules' for the registry's sake.
std::unique_ptr<archive::Serializable> MakePanelObject(int32_t id) {
    switch (id) {
        case 35: return std::make_unique<CPanelBox2>();
        case 97: return std::make_unique<CTabBox>();
        case 102: return std::make_unique<CPortal>();
        case 119: return std::make_unique<control_ob>();
        case 120: return std::make_unique<control_group_ob>();
        default: return nullptr;
    }
}

// Gives null when there is no current registry or it has no such entry.
std::unique_ptr<archive::Serializable> DocumentObjectFor(int32_t type_index) {
    const ModuleRegistry* registry = CurrentRegistry();
    const Module_Info* type = registry ? registry->Entry(type_index) : nullptr;
    if (type == nullptr) return nullptr;
    // Panel types must be tried first: 35 is not in the module map, so CreateModuleOfType would
    // turn it into a plain CUG.
    if (auto panel = MakePanelObject(type_index)) {
        // The cast is unchecked, so every class made by MakePanelObject has to derive from CDocOb.
        static_cast<CDocOb*>(panel.get())->set_type_id(type->GetId());
        return panel;
    }
    return CreateModuleOfType(*type);
}

}  // namespace

std::unique_ptr<CUG> CreateModuleOfType(const Module_Info& type) {
    std::unique_ptr<CUG> module;
    // Type 5 gives a Ctl_Slider, while 130 goes to the next branch and becomes a CPlugin that
    // carries the type's identifier.
    if (auto it = SpecialClasses().find(type.id); it != SpecialClasses().end() && type.id < 122)
        module = it->second();
    else if (type.id >= 122) {
        auto plugin = std::make_unique<CPlugin>();  // types of external module libraries
        plugin->plugin_id = type.GetId();
        module = std::move(plugin);
    }
    else
        module = std::make_unique<CUG>();
    module->set_type_id(type.GetId());
    module->set_title(type.GetName());
    for (size_t i = 0; i < type.descriptions.size(); ++i) {
        const InterfaceObject& d = type.descriptions[i];
        std::unique_ptr<CPlug2> plug;
        // The direction is tested before the flag, so a container plug that also copies names
        // still becomes a CPlugIO2.
        if (d.direction == DR_CONTAINER_IO)
            plug = std::make_unique<CPlugIO2>();
        else if (d.flags & IO_COPIES_NAMES)
            plug = std::make_unique<CPlugNameable>();
        else
            plug = std::make_unique<CPlug2>();
        if (auto* nameable = dynamic_cast<CPlugNameable*>(plug.get())) nameable->set_name(d.name);
        // Ties the plug to its description by position, so the plugs must be added in this order
        // with none left out.
        plug->set_description_index(int16_t(i));
        plug->set_value(d.default_value);
        module->AddPlug(std::move(plug));
    }
    return module;
}

void RegisterDocumentFactories(ModuleRegistry& registry) {
    // One function serves every type, told apart by the index. Only entries present at this moment
    // are covered, so the registry must be filled first.
    for (int32_t id = 0; id < registry.size(); ++id) registry.SetDocumentFactory(id, &DocumentObjectFor);
}

}  // namespace tl::doc
