/*
 * Passes a library's call on to the engine module that the wrapper list finds for the object, and
 * answers 0 when there is none.
 */
#include "plugins/module_library/host_callback.h"

#include "plugins/module_library/plugin_wrapper_list.h"
#include "plugins/module_library/ug_plugin.h"

namespace tl {

intptr_t host_callback(plugin_object* object, int32_t opcode, int32_t index, intptr_t value, void* pointer,
                       float /*option: no host call reads it*/) {
    ug_plugin* module = Plugin_Wrapper_List2::Find(object);
    return module ? module->HostCall(opcode, index, value, pointer) : 0;
}

}  // namespace tl
