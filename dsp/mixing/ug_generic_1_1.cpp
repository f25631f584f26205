/*
 * Switches between running the derived class's kernel directly and running it through
 * StaticRoutine, which counts down one block and then idles. The derived constructor must have
 * called UseOperation first, since both paths go through kernel_.
 */
#include "dsp/mixing/ug_generic_1_1.h"

#include "engine/tl_audio_master.h"

namespace tl {

void ug_generic_1_1::ListInterface(InterfaceList& list) {
    list.Add(kSignalIn, AudioPlug(&in_, DR_IN, "Signal in", "0", "", IO_AUTO_AUDIO_IN));
    list.Add(kSignalOut, AudioPlug(&out_, DR_OUT, "Signal Out", ""));
}

void ug_generic_1_1::Open() {
    ug_base::Open();
    // Fills the first block even if no status change arrives.
    static_countdown = BlockSize();
    SetRoutine(&ug_generic_1_1::StaticRoutine);
}

void ug_generic_1_1::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    if (status == ST_RUN) {
        process_routine = kernel_;
    } else {
        static_countdown = BlockSize();
        SetRoutine(&ug_generic_1_1::StaticRoutine);
    }
    SendStatus(GetPlug(kSignalOut), time, status);
}

void ug_generic_1_1::StaticRoutine(int32_t offset, int32_t count) {
    (this->*kernel_)(offset, count);
    static_countdown -= count;
    if (static_countdown <= 0) SetRoutine(&ug_generic_1_1::IdleRoutine);
}

}  // namespace tl
