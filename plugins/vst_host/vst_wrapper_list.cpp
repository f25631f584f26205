/*
 * Finds the wrapper behind a call from a plug-in, which arrives at one static function with only
 * an effect record to tell it apart. Wrappers sit in a fixed array of atomic slots; Add and Remove
 * take a mutex, while Find reads the slots without it, so a callback does not wait for a load on
 * another thread. AudioMaster then answers itself or passes the call to the wrapper's owner or
 * engine side.
 */
#include "plugins/vst_host/vst_wrapper_list.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "plugins/vst_host/vst_host_app.h"
#include "plugins/vst_host/vst_wrapper.h"

namespace tl::vst_host {

namespace {

std::atomic<VST_Wrapper*> g_wrapper_slots[VST_Wrapper_List::kCapacity];
std::mutex g_wrapper_slots_lock;  // between writers only
// Per thread, so a load here is not taken for the source of an unknown record's call on another
// thread.
thread_local VST_Wrapper* t_loading_wrapper = nullptr;

// The interface gives string answers no size; hosts agree on 64 bytes.
void WriteHostText(void* ptr, const char* text, size_t length) {
    if (!ptr) return;
    std::memcpy(ptr, text, length);
}

}  // namespace

bool VST_Wrapper_List::Add(VST_Wrapper* wrapper) {
    std::lock_guard hold(g_wrapper_slots_lock);
    for (auto& slot : g_wrapper_slots)
        if (slot.load(std::memory_order_relaxed) == nullptr) {
            slot.store(wrapper, std::memory_order_release);
            return true;
        }
    return false;
}

// Goes through all the slots without stopping, so a wrapper added twice is cleared from both.
void VST_Wrapper_List::Remove(VST_Wrapper* wrapper) {
    std::lock_guard hold(g_wrapper_slots_lock);
    for (auto& slot : g_wrapper_slots)
        if (slot.load(std::memory_order_relaxed) == wrapper) slot.store(nullptr, std::memory_order_release);
}

int32_t VST_Wrapper_List::Count() {
    int32_t n = 0;
    for (auto& slot : g_wrapper_slots)
        if (slot.load(std::memory_order_acquire)) ++n;
    return n;
}

VST_Wrapper* VST_Wrapper_List::Find(const vst2::AEffect* effect) {
    if (effect)
        for (auto& slot : g_wrapper_slots) {
            VST_Wrapper* w = slot.load(std::memory_order_acquire);
            if (w && w->effect() == effect) return w;
        }
    // Reached for a null or unmatched record; outside a load this is null, and AudioMaster answers
    // 0.
    return t_loading_wrapper;
}

void VST_Wrapper_List::SetLoading(VST_Wrapper* wrapper) { t_loading_wrapper = wrapper; }

intptr_t TL_VST_CALL VST_Wrapper_List::AudioMaster(vst2::AEffect* effect, int32_t opcode, int32_t index,
                                                   intptr_t value, void* ptr, float opt) {
    (void)opt;
    // Answered before the lookup, so it holds even for a caller Find cannot place.
    if (opcode == vst2::audioMasterVersion) return 2;
    VST_Wrapper* w = Find(effect);
    if (!w) return 0;
    // Null while no module runs the plug-in: time then answers 0, events are dropped and the
    // sample rate is 44100.
    VstEngineSide* engine = w->engine_side();
    switch (opcode) {
    case vst2::audioMasterAutomate:
        if (w->owner()) w->owner()->OnAutomate(index);
        return 0;
    case vst2::audioMasterIdle:
        if (w->owner()) w->owner()->RequestIdle();
        return 0;
    case vst2::audioMasterNeedIdle:
        w->need_idle.store(true, std::memory_order_relaxed);
        if (w->owner()) w->owner()->RequestIdle();
        return 0;
    case vst2::audioMasterWantMidi: return 1;
    case vst2::audioMasterGetTime:
        // The plug-in reads the time record after this returns, so the engine side must keep it
        // alive.
        return engine ? reinterpret_cast<intptr_t>(engine->TimeInfo(int32_t(value))) : 0;
    case vst2::audioMasterProcessEvents:
        if (engine && ptr) engine->OnPluginEvents(*static_cast<const vst2::VstEvents*>(ptr));
        return 0;
    case vst2::audioMasterGetParameterQuantization: return 1;
    case vst2::audioMasterGetSampleRate: return engine ? intptr_t(engine->SampleRate()) : 44100;
    case vst2::audioMasterGetBlockSize: return 96;
    // The length counts the terminator: eight letters and a zero make 9.
    case vst2::audioMasterGetVendorString: WriteHostText(ptr, "ZaduDido", 9); return 1;
    case vst2::audioMasterGetProductString: WriteHostText(ptr, "Tonelathe\0\0\0", 12); return 1;
    case vst2::audioMasterGetVendorVersion: return 1;
    case vst2::audioMasterGetLanguage: return 1;
    default: return 0;
    }
}

}  // namespace tl::vst_host
