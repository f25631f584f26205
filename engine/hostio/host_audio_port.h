// What the host IO modules need from the plug-in that runs the engine: they
// announce themselves when opened (so the plug-in can hand them the host's
// buffers for every block) and withdraw when closed.
#pragma once

namespace tl {

class ug_vst_in;
class ug_vst_out;

class HostAudioPort {
public:
    virtual ~HostAudioPort() = default;
    // Construction (engine start): the module is the engine's host input or
    // output from now on.
    virtual void AttachInput(ug_vst_in* module) = 0;
    virtual void AttachOutput(ug_vst_out* module) = 0;
    // Engine stop: the module is going away; forget it if it is the one held.
    virtual void DetachInput(ug_vst_in* module) = 0;
    virtual void DetachOutput(ug_vst_out* module) = 0;
};

}  // namespace tl
