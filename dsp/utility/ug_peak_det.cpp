/*
 * Tracks the size of a signal with separate rise and fall speeds. Each rate is turned into a
 * per-sample coefficient, either once per change when both rates are static or at each sample when
 * one of them streams. OnPlugStateChange makes that choice, and both routines continue from the
 * same stored level, so switching between them causes no jump.
 */
#include "dsp/utility/ug_peak_det.h"

#include <algorithm>
#include <cmath>

#include "engine/tl_audio_master.h"

namespace tl {

void ug_peak_det::ListInterface(InterfaceList& list) {
    list.Add(kSignalIn, AudioPlug(&in_, DR_IN, "Signal in", "0", "", IO_AUTO_AUDIO_IN, "Input signal"));
    list.Add(kAttack, AudioPlug(&attack_, DR_IN, "Attack", "8", "", IO_AUTO_AUDIO_IN,
                                "Rate at which current_level rises to track input level"));
    list.Add(kDecay, AudioPlug(&decay_, DR_IN, "Decay", "7", "", IO_AUTO_AUDIO_IN,
                               "Rate at which current_level falls to track input level"));
    list.Add(kSignalOut, AudioPlug(&out_, DR_OUT, "Signal Out", "0", "", 0, "current_level Signal"));
}

// The coefficient is the share of the distance to the target that is left after one sample. A rate
// of 8 V is 0.8 here, so at 44100 Hz it is exp(-100 / 35280), about 0.9972, and the distance falls
// to 1/e in about 353 samples, or 8 ms. The lower limit keeps the division away from zero and
// negative rates.
float ug_peak_det::Coefficient(float rate, float sample_rate) {
    const float v = rate > 0.001f ? rate : 0.001f;  // also NaN
    return std::exp(-100.0f / (sample_rate * v));
}

void ug_peak_det::Open() {
    ug_base::Open();
    level_ = 0.0f;
    attack_coefficient_ = Coefficient(attack_[0], master->sample_rate());
    decay_coefficient_ = Coefficient(decay_[0], master->sample_rate());
    SetRoutine(&ug_peak_det::StaticRatesRoutine);
    SendStatus(GetPlug(kSignalOut), clock, ST_RUN);
}

void ug_peak_det::OnPlugStateChange(SampleTime time, Link*, int32_t) {
    const float rate = master->sample_rate();
    // One streaming rate is enough to need the per-sample routine; the other rate is then read per
    // sample too.
    if (GetPlug(kAttack)->status == ST_RUN || GetPlug(kDecay)->status == ST_RUN) {
        SetRoutine(&ug_peak_det::StreamingRatesRoutine);
        return;
    }
    // The plug buffers are indexed from the start of the block, so the event time has to become an
    // offset before the new rates are read.
    const int32_t offset = int32_t(time - BlockStart());
    attack_coefficient_ = Coefficient(attack_[offset], rate);
    decay_coefficient_ = Coefficient(decay_[offset], rate);
    SetRoutine(&ug_peak_det::StaticRatesRoutine);
}

void ug_peak_det::StaticRatesRoutine(int32_t offset, int32_t count) {
    const float attack = attack_coefficient_, decay = decay_coefficient_;
    const float* in = in_;
    float* out = out_;
    float level = level_;
    for (int32_t k = offset; k < offset + count; ++k) out[k] = level = Follow(level, in[k], attack, decay);
    // Stored for the next call, which may come from the other routine.
    level_ = level;
}

void ug_peak_det::StreamingRatesRoutine(int32_t offset, int32_t count) {
    const float rate = master->sample_rate();
    float level = level_;
    for (int32_t k = offset; k < offset + count; ++k)
        out_[k] = level = Follow(level, in_[k], Coefficient(attack_[k], rate), Coefficient(decay_[k], rate));
    level_ = level;
}

}  // namespace tl
