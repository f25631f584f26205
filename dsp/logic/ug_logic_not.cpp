/*
 * Inverts one input through a trigger whose state is the only record of the level: Level() derives
 * the output from it each time. OnPlugStateChange updates the trigger and then selects per-sample
 * or constant output.
 */
#include "dsp/logic/ug_logic_not.h"

#include <algorithm>

#include "engine/tl_audio_master.h"

namespace tl {

void ug_logic_not::ListInterface(InterfaceList& list) {
    list.Add(kSignalIn, AudioPlug(&in_, DR_IN, "Signal in", "0", "", IO_AUTO_AUDIO_IN));
    list.Add(kSignalOut, AudioPlug(&out_, DR_OUT, "Signal Out", ""));
}

void ug_logic_not::Open() {
    ug_base::Open();
    trigger_.Reset();
    static_countdown = BlockSize();
    SetRoutine(&ug_logic_not::StaticRoutine);
}

void ug_logic_not::OnPlugStateChange(SampleTime time, Link*, int32_t status) {
    // The trigger is updated before a routine is chosen because StaticRoutine never reads the
    // input and relies on this state.
    if (trigger_.Update(in_[time - BlockStart()])) SendStatus(GetPlug(kSignalOut), time, ST_ONE_OFF);
    if (status == ST_RUN) {
        SetRoutine(&ug_logic_not::StreamRoutine);
    } else {
        // A full block is needed to replace the old level throughout the buffer before idling.
        static_countdown = BlockSize();
        SetRoutine(&ug_logic_not::StaticRoutine);
    }
}

void ug_logic_not::StreamRoutine(int32_t offset, int32_t count) {
    const float* in = in_ + offset;
    float* out = out_ + offset;
    for (int32_t k = 0; k < count; ++k) {
        if (trigger_.Update(in[k])) SendStatus(GetPlug(kSignalOut), clock + SampleTime(k), ST_ONE_OFF);
        out[k] = Level();
    }
}

void ug_logic_not::StaticRoutine(int32_t offset, int32_t count) {
    std::fill(out_ + offset, out_ + offset + count, Level());
    static_countdown -= count;
    if (static_countdown <= 0) SetRoutine(&ug_logic_not::IdleRoutine);
}

}  // namespace tl
