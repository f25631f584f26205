/*
 * Generates a steady sine by adding a fixed phase step per sample, starting from phase zero at
 * each opening.
 */
#include "dsp/utility/ug_test_tone.h"

#include <cmath>

#include "engine/tl_audio_master.h"

namespace tl {

void ug_test_tone::ListInterface(InterfaceList& list) {
    list.Add(0, AudioPlug(&out_, DR_OUT, "Signal Out", "0", "", 0, "Output Signal"));
}

void ug_test_tone::Open() {
    ug_base::Open();
    phase_ = 0.0f;
    // 1000 turns per second in radians; at 44100 Hz the step is about 0.1425.
    increment_ = 6283.1855f / master->sample_rate();
    SetRoutine(&ug_test_tone::ToneRoutine);
    SendStatus(GetPlug(0), clock, ST_RUN);
}

void ug_test_tone::ToneRoutine(int32_t offset, int32_t count) {
    float phase = phase_;
    for (int32_t k = offset; k < offset + count; ++k) {
        phase += increment_;
        out_[k] = 0.5f * std::sin(phase);
        // Subtracting a full turn, rather than resetting to zero, keeps the remainder and so the
        // pitch.
        if (phase > 6.2831855f) phase -= 6.2831855f;
    }
    phase_ = phase;
}

}  // namespace tl
