/*
 * Passes on two callbacks: the engine class's creator goes to the registry under a string key, the
 * plug-in attacher to the document model.
 */
#include "plugins/vst_host/vst_host_modules.h"

#include "document/model/hosted_plugin_state.h"
#include "plugins/vst_host/ug_vst_plugin.h"
#include "plugins/vst_host/vst_host_app.h"
#include "registry/module_registry.h"

namespace tl {

void RegisterVstHostModules(ModuleRegistry& registry) {
    registry.RegisterEngineClass("ug_vst_plugin", &vst_host::ug_vst_plugin::Create);
    doc::SetHostedPluginAttacher(&vst_host::AttachHostedPluginAfterLoad);
}

}  // namespace tl
