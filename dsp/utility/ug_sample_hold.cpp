/*
 * Copies one input sample on each rising edge of "Hold" and repeats it until the next. Only events
 * on "Hold" choose between the streaming and the static routine. Both go through Sample, which
 * keeps the armed flag and the held value from one run to the next.
 */
#include "dsp/utility/ug_sample_hold.h"

#include <algorithm>

#include "engine/tl_audio_master.h"

namespace tl {

void ug_sample_hold::ListInterface(InterfaceList& list) {
    list.Add(kAudio, AudioPlug(&audio_, DR_IN, "Audio", "8", "", IO_NOT_POLY_SENSITIVE));
    list.Add(kHold, AudioPlug(&hold_, DR_IN, "Hold", "8", "", IO_AUTO_AUDIO_IN, "Freezes input signal on leading edge"));
    list.Add(kOutput, AudioPlug(&out_, DR_OUT, "Output", "0"));
}

void ug_sample_hold::Open() {
    ug_base::Open();
    armed_ = false;
    held_ = 0.0f;
    static_countdown = BlockSize();
    SetRoutine(&ug_sample_hold::StaticRoutine);
}

void ug_sample_hold::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    // "Audio" needs no reaction to its events, since its buffer is read only at the moment of a
    // take.
    if (link->destination != GetPlug(kHold)) return;
    if (status == ST_RUN) {
        SetRoutine(&ug_sample_hold::StreamRoutine);
    } else {
        // The new constant is read by the routine at this very sample.
        static_countdown = BlockSize();
        SetRoutine(&ug_sample_hold::StaticRoutine);
    }
    SendStatus(GetPlug(kOutput), time, status == ST_RUN ? ST_RUN : ST_ONE_OFF);
}

void ug_sample_hold::StreamRoutine(int32_t offset, int32_t count) {
    for (int32_t k = offset; k < offset + count; ++k) {
        // Runs before the write, so the sample where the edge falls already carries the new value.
        Sample(k);
        out_[k] = held_;
    }
}

void ug_sample_hold::StaticRoutine(int32_t offset, int32_t count) {
    // With a constant "Hold" only the first sample can arm or take; the rest of the block repeats
    // the result.
    StreamRoutine(offset, count);
    static_countdown -= count;
    if (static_countdown <= 0) SetRoutine(&ug_sample_hold::IdleRoutine);
}

}  // namespace tl
