// Plugin_Wrapper_List2: the process-wide table of engine modules that hold
// (or are about to receive) a library object. A library calls the host with
// its object; the host handle written into the object is a slot number of
// this table, and a call is answered only when that slot holds a live module
// whose object is the caller's. Foreign, stale or forged handles find
// nothing.
//
// A library that calls the host from inside "main", before its object has a
// handle, is answered by the module being created on that thread.
//
// Threads: Add, Remove and the creating marks on construction threads (a
// mutex orders them; several plug-in instances may build engines at once);
// Find on any thread, audio thread included: it takes no lock and never
// allocates.
#pragma once

#include <cstdint>

#include "plugins/module_library/module_library_abi.h"

namespace tl {

class ug_plugin;

class Plugin_Wrapper_List2 {
public:
    static constexpr int32_t kSlots = 4096;

    // Construction: a free slot for module, or -1 when the table is full.
    static int32_t Add(ug_plugin* module);
    // Construction: frees the slot (an invalid slot is ignored).
    static void Remove(int32_t slot);
    // Any thread: the module owning object, or nullptr.
    static ug_plugin* Find(const plugin_object* object);

    // The host handle value for a slot, and back (-1 if not a handle).
    static void* HandleOf(int32_t slot);
    static int32_t SlotOf(const void* handle);

    // Construction: marks the module whose library's "main" runs on this
    // thread; nullptr clears the mark.
    static void SetCreating(ug_plugin* module);
};

}  // namespace tl
