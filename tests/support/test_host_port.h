// The host side of a test engine: remembers the engine's host input and
// output modules so a test can feed and read their buffers. Test thread only.
#pragma once

#include "engine/hostio/host_audio_port.h"
#include "engine/hostio/ug_vst_in.h"
#include "engine/hostio/ug_vst_out.h"

namespace tl::test {

class TestHostPort : public HostAudioPort {
public:
    void AttachInput(ug_vst_in* m) override { in = m; }
    void AttachOutput(ug_vst_out* m) override { out = m; }
    void DetachInput(ug_vst_in* m) override {
        if (in == m) in = nullptr;
    }
    void DetachOutput(ug_vst_out* m) override {
        if (out == m) out = nullptr;
    }
    ug_vst_in* in = nullptr;
    ug_vst_out* out = nullptr;
};

}  // namespace tl::test
