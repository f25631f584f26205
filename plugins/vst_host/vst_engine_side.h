// What a hosted plug-in reaches of the engine module that runs it, while it
// runs: its MIDI output and the engine's clock. Implemented by ug_vst_plugin.
//
// Threads: the audio thread (the plug-in calls back from inside its process
// call), without allocating, locking or waiting.
#pragma once

#include <cstdint>

#include "vst/vst2_abi.h"

namespace tl::vst_host {

class VstEngineSide {
public:
    virtual ~VstEngineSide() = default;
    // MIDI the plug-in sends (audioMasterProcessEvents); the list is checked.
    virtual void OnPluginEvents(const vst2::VstEvents& events) = 0;
    // The host's transport, null when the engine has none.
    virtual const vst2::VstTimeInfo* TimeInfo(int32_t flags) = 0;
    virtual float SampleRate() const = 0;
    // Any thread: a parameter's controller binding changed; the module
    // rebuilds its controller lists on the audio thread.
    virtual void PostBindingsChanged() = 0;
};

}  // namespace tl::vst_host
