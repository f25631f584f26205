/*
 * Filters a signal with one feedback value and outputs either the low-pass or its complement. Open
 * prepares the table, the state and the coefficient a_; InputChanged refreshes a_, and
 * SelectRoutine picks the Run variant that either holds a_ or works out a coefficient per sample.
 * The settling hooks at the end work on the same state_ that Run carries from call to call.
 */
#include "dsp/filters/ug_filter_1pole.h"

#include <cmath>

#include "dsp/tables/named_tables.h"
#include "engine/tl_audio_master.h"

namespace tl {

void ug_filter_1pole::ListInterface(InterfaceList& list) {
    list.Add(kSignal, AudioPlug(&signal_, DR_IN, "Signal", "0", "", IO_NOT_POLY_SENSITIVE));
    list.Add(kPitch, AudioPlug(&pitch_, DR_IN, "Pitch", "5", "", IO_AUTO_AUDIO_IN,
                             "Controls the Filter's 'Cutoff'. 1 Volt per Octave or 1 Volt / kHz switchable"));
    list.Add(kOutput, AudioPlug(&out_, DR_OUT, "Output", "0"));
    list.Add(kFreqScale, ValuePlug(&freq_scale_, DR_PARAMETER, DT_ENUM, "Freq Scale", "0", "1 Volt/Octave, 1 Volt/kHz ",
                             IO_AUTO_AUDIO_IN, "Switches between 1 Volt per Octave or 1 Volt per kHz response."));
}

void ug_filter_1pole::Open() {
    // The sample rate comes first because both the table and the coefficient depend on it.
    sample_rate_ = master->sample_rate();
    table_ = &dsp::OnePoleCoefficientTable(sample_rate_);
    ug_base::Open();
    SetOutputs({GetPlug(kOutput)});
    state_ = {};
    a_ = dsp::OnePoleCoefficient(CurrentSample(GetPlug(kPitch)), Scale(), *table_, sample_rate_);
    SelectRoutine();
    StartSettling();
}

void ug_filter_1pole::InputChanged(const UPlug* plug, int32_t status) {
    if (plug == GetPlug(kPitch) || plug == GetPlug(kFreqScale))
        a_ = dsp::OnePoleCoefficient(CurrentSample(GetPlug(kPitch)), Scale(), *table_, sample_rate_);
}

void ug_filter_1pole::SelectRoutine() {
    const bool stream = GetPlug(kPitch)->status == ST_RUN;
    if (is_low_pass_)
        SetRoutine(stream ? &ug_filter_1pole::Run<true, true> : &ug_filter_1pole::Run<true, false>);
    else
        SetRoutine(stream ? &ug_filter_1pole::Run<false, true> : &ug_filter_1pole::Run<false, false>);
}

template <bool kLowPass, bool kStreamPitch>
void ug_filter_1pole::Run(int32_t offset, int32_t count) {
    const float* in = signal_ + offset;
    const float* pitch = pitch_ + offset;
    float* out = out_ + offset;
    dsp::OnePoleState s = state_;
    const dsp::FreqScale scale = Scale();
    for (int32_t k = 0; k < count; ++k) {
        const float a = kStreamPitch ? dsp::OnePoleCoefficient(pitch[k], scale, *table_, sample_rate_) : a_;
        // With a = 0.25, y = 0 and x = 1 the new y is 0.75, so the low-pass gives 0.75 and the
        // high-pass 0.25.
        const float y = s.Step(in[k], a);
        out[k] = kLowPass ? y : in[k] - y;
    }
    state_ = s;
}

void ug_filter_1pole::ResetNonFinite() {
    // Each y is built from the one before, so a NaN here would otherwise never leave the filter.
    if (!std::isfinite(state_.y)) state_.y = 0.0f;
}

bool ug_filter_1pole::Converged(float x) {
    // Written as a negated test so that a NaN difference counts as not converged.
    if (!(std::fabs(x - state_.y) < kSettleThreshold)) return false;
    // Closing the last small gap makes the settled low-pass equal the input and the high-pass
    // exactly 0.
    state_.y = x;
    return true;
}

void ug_filter_1pole::WriteSettled(int32_t offset, int32_t count) {
    const float v = is_low_pass_ ? state_.y : 0.0f;
    for (int32_t k = 0; k < count; ++k) out_[offset + k] = v;
}

}  // namespace tl
