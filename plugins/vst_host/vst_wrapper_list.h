// The process's loaded plug-ins, for routing the plug-ins' calls to the host
// (audioMaster) to the wrapper of the calling effect. The list is a fixed
// array of atomic slots: the user-interface thread adds and removes wrappers
// under a lock of its own, and a plug-in calling back from the audio thread
// finds its wrapper without locking or waiting. A plug-in calling back from
// inside its entry function, before its effect record is known, reaches the
// wrapper that thread is loading.
//
// Threads: Add, Remove and SetLoading on the user-interface thread; Find and
// AudioMaster on any thread.
#pragma once

#include <cstdint>

#include "vst/vst2_abi.h"

namespace tl::vst_host {

class VST_Wrapper;

class VST_Wrapper_List {
public:
    static constexpr int32_t kCapacity = 256;

    // False when every slot is taken.
    static bool Add(VST_Wrapper* wrapper);
    static void Remove(VST_Wrapper* wrapper);
    static VST_Wrapper* Find(const vst2::AEffect* effect);
    static int32_t Count();
    // The wrapper whose entry function runs on this thread, or null.
    static void SetLoading(VST_Wrapper* wrapper);

    // The host callback every hosted plug-in is given.
    static intptr_t TL_VST_CALL AudioMaster(vst2::AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                            void* ptr, float opt);
};

}  // namespace tl::vst_host
