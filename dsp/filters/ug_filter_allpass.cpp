/*
 * Shifts the phase of a signal with a second-order recursion steered by pitch and resonance. Open
 * fetches the tables and computes the first coefficients, and OnPlugStateChange renews them and
 * reselects the routine. Run then either reuses the stored coefficients or derives a new pair for
 * every sample, and it carries state_ from one call to the next.
 */
#include "dsp/filters/ug_filter_allpass.h"

#include "dsp/tables/named_tables.h"
#include "engine/tl_audio_master.h"

namespace tl {

void ug_filter_allpass::ListInterface(InterfaceList& list) {
    list.Add(kSignal, AudioPlug(&signal_, DR_IN, "Signal", "0", "", IO_NOT_POLY_SENSITIVE));
    list.Add(kPitch, AudioPlug(&pitch_, DR_IN, "Pitch", "5", "", IO_AUTO_AUDIO_IN,
                             "Controls the Filter's 'Cutoff'. 1 Volt per Octave"));
    list.Add(kResonance, AudioPlug(&resonance_, DR_IN, "Resonance", "5", "", IO_AUTO_AUDIO_IN,
                             "Controls the rollover frequency band width"));
    list.Add(kOutput, AudioPlug(&out_, DR_OUT, "Output", "0"));
    list.Add(kFreqScale, ValuePlug(&freq_scale_, DR_PARAMETER, DT_ENUM, "Freq Scale", "0", "1 Volt/Octave, 1 Volt/kHz ", 0,
                             "Switches between 1 Volt per Octave or 1 Volt per kHz response."));
}

void ug_filter_allpass::Open() {
    sample_rate_ = master->sample_rate();
    tables_.radius = &dsp::AllpassRadiusTable();
    tables_.cosine = &dsp::AllpassCosineTable();
    ug_base::Open();
    state_ = {};
    // Needs sample_rate_ and both table pointers set, since a pitch of 0 or more is looked up
    // through them.
    UpdateCoefficients();
    SelectRoutine();
}

// Resonance becomes a width factor of 1.5 * resonance + 0.5, held to 0.5 … 4: a sample value of
// 0.5 gives 1.25, and a negative or NaN one gives 0.5.
void ug_filter_allpass::UpdateCoefficients() {
    coefficients_ = dsp::AllpassCoefficientsFor(CurrentSample(GetPlug(kPitch)), CurrentSample(GetPlug(kResonance)),
                                                Scale(), tables_, sample_rate_);
}

void ug_filter_allpass::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    const UPlug* plug = link->destination;
    // The output is reported as running whatever the input's new status, because the recursion
    // keeps moving after the input has gone still.
    if (plug == GetPlug(kSignal)) SendStatus(GetPlug(kOutput), time, ST_RUN);
    if (plug == GetPlug(kPitch) || plug == GetPlug(kResonance) || plug == GetPlug(kFreqScale)) UpdateCoefficients();
    SelectRoutine();
}

void ug_filter_allpass::SelectRoutine() {
    if (GetPlug(kPitch)->status == ST_RUN)
        SetRoutine(&ug_filter_allpass::Run<true>);
    else
        SetRoutine(&ug_filter_allpass::Run<false>);
}

template <bool kStreamPitch>
void ug_filter_allpass::Run(int32_t offset, int32_t count) {
    const float* in = signal_ + offset;
    float* out = out_ + offset;
    dsp::AllpassState s = state_;
    // Resolved at compile time, so the fixed-pitch variant has no coefficient work in its loop.
    if constexpr (kStreamPitch) {
        const float* pitch = pitch_ + offset;
        const float* resonance = resonance_ + offset;
        const dsp::FreqScale scale = Scale();
        for (int32_t k = 0; k < count; ++k)
            out[k] = s.Step(in[k], dsp::AllpassCoefficientsFor(pitch[k], resonance[k], scale, tables_, sample_rate_));
    } else {
        const dsp::AllpassCoefficients c = coefficients_;
        for (int32_t k = 0; k < count; ++k) out[k] = s.Step(in[k], c);
    }
    // The loop works on a local copy, so the state must be written back or the next block would
    // start from old values.
    state_ = s;
}

}  // namespace tl
