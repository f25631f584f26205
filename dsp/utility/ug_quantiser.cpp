/*
 * Rounds a voltage to a grid, with one loop for each combination of streaming and static inputs.
 * OnPlugStateChange picks the loop from the status of both plugs, whichever of them changed. For
 * example, 2.7 V with a 1 V step is 0.27 and 0.1 here: floor(0.32 / 0.1) is 3, which gives 0.3, or
 * 3 V.
 */
#include "dsp/utility/ug_quantiser.h"

#include <algorithm>

#include "engine/tl_audio_master.h"

namespace tl {

void ug_quantiser::ListInterface(InterfaceList& list) {
    list.Add(kSignalIn, AudioPlug(&in_, DR_IN, "Signal In", "0", "", IO_AUTO_AUDIO_IN));
    list.Add(kStepSize, AudioPlug(&step_, DR_IN, "Step Size", "1", "", IO_AUTO_AUDIO_IN, "Quantisation step size in Volts"));
    list.Add(kSignalOut, AudioPlug(&out_, DR_OUT, "Signal Out", ""));
}

void ug_quantiser::Open() {
    ug_base::Open();
    // Opening starts the static loop without waiting for an event, so the output buffer gets a
    // full block of the starting value.
    static_countdown = BlockSize();
    SetRoutine(&ug_quantiser::StaticRoutine);
}

void ug_quantiser::OnPlugStateChange(SampleTime time, Link*, int32_t) {
    const bool signal = GetPlug(kSignalIn)->status == ST_RUN;
    const bool step = GetPlug(kStepSize)->status == ST_RUN;
    if (signal && step) {
        SetRoutine(&ug_quantiser::BothStreaming);
    } else if (signal) {
        SetRoutine(&ug_quantiser::SignalStreaming);
    } else if (step) {
        SetRoutine(&ug_quantiser::StepStreaming);
    } else {
        // Reloaded at each static change, as the new value has to replace a whole block before the
        // module may idle.
        static_countdown = BlockSize();
        SetRoutine(&ug_quantiser::StaticRoutine);
    }
    SendStatus(GetPlug(kSignalOut), time, signal || step ? ST_RUN : ST_ONE_OFF);
}

void ug_quantiser::BothStreaming(int32_t offset, int32_t count) {
    for (int32_t k = offset; k < offset + count; ++k) out_[k] = Quantise(in_[k], step_[k]);
}

void ug_quantiser::SignalStreaming(int32_t offset, int32_t count) {
    // A static input holds one value for the whole run, so reading it at the first sample is
    // enough.
    const float step = step_[offset];
    for (int32_t k = offset; k < offset + count; ++k) out_[k] = Quantise(in_[k], step);
}

void ug_quantiser::StepStreaming(int32_t offset, int32_t count) {
    const float in = in_[offset];
    for (int32_t k = offset; k < offset + count; ++k) out_[k] = Quantise(in, step_[k]);
}

void ug_quantiser::StaticRoutine(int32_t offset, int32_t count) {
    std::fill(out_ + offset, out_ + offset + count, Quantise(in_[offset], step_[offset]));
    // Counts samples, not calls: with a block of 96, a run of 56 leaves 40 to write in later
    // calls.
    static_countdown -= count;
    if (static_countdown <= 0) SetRoutine(&ug_quantiser::IdleRoutine);
}

}  // namespace tl
