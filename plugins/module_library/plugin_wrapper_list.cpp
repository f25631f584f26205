/*
 * Maps a library's object back to its engine module through a fixed array of atomic pointers. A
 * mutex keeps two Adds from taking the same slot, while Find only loads a slot and compares the
 * stored module's object with the caller's. That comparison turns away an old handle whose slot
 * now belongs to another module.
 */
#include "plugins/module_library/plugin_wrapper_list.h"

#include <atomic>
#include <mutex>

#include "plugins/module_library/ug_plugin.h"

namespace tl {

namespace {

std::atomic<ug_plugin*> wrapper_slots[Plugin_Wrapper_List2::kSlots];
std::mutex wrapper_slots_change;
thread_local ug_plugin* wrapper_creating = nullptr;

}  // namespace

int32_t Plugin_Wrapper_List2::Add(ug_plugin* module) {
    std::lock_guard hold(wrapper_slots_change);
    for (int32_t i = 0; i < kSlots; ++i)
        if (wrapper_slots[i].load(std::memory_order_relaxed) == nullptr) {
            wrapper_slots[i].store(module, std::memory_order_release);
            return i;
        }
    return -1;
}

void Plugin_Wrapper_List2::Remove(int32_t slot) {
    if (slot < 0 || slot >= kSlots) return;
    std::lock_guard hold(wrapper_slots_change);
    wrapper_slots[slot].store(nullptr, std::memory_order_release);
}

ug_plugin* Plugin_Wrapper_List2::Find(const plugin_object* object) {
    if (object == nullptr) return nullptr;
    const int32_t slot = SlotOf(object->host_handle);
    if (slot >= 0) {
        ug_plugin* module = wrapper_slots[slot].load(std::memory_order_acquire);
        if (module != nullptr && module->library_object == object) return module;
    }
    // Inside "main" the object has no handle yet: the module being created
    // on this thread answers.
    ug_plugin* creating = wrapper_creating;
    // The mark counts only while the module has no object yet; afterwards the slot is the one way
    // to it.
    return creating != nullptr && creating->library_object == nullptr ? creating : nullptr;
}

// Slot 0 becomes handle 1, so a null handle, which SlotOf turns into -1, never names a slot.
void* Plugin_Wrapper_List2::HandleOf(int32_t slot) {
    return reinterpret_cast<void*>(static_cast<intptr_t>(slot) + 1);
}

int32_t Plugin_Wrapper_List2::SlotOf(const void* handle) {
    const intptr_t value = reinterpret_cast<intptr_t>(handle) - 1;
    return value >= 0 && value < kSlots ? int32_t(value) : -1;
}

void Plugin_Wrapper_List2::SetCreating(ug_plugin* module) { wrapper_creating = module; }

}  // namespace tl
