// The host's entry for module libraries: every call a library makes with its
// object reaches the engine module that owns the object, or is answered 0
// when the object belongs to no live module.
//
// Threads: whichever thread called the library (the audio thread while the
// engine runs, the construction thread inside "main" and the listing).
#pragma once

#include "plugins/module_library/module_library_abi.h"

namespace tl {

intptr_t host_callback(plugin_object* object, int32_t opcode, int32_t index, intptr_t value, void* pointer,
                       float option);

}  // namespace tl
