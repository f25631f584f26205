/*
 * Runs a four-stage resonant ladder low-pass over a signal. Pitch and resonance become
 * LadderCoefficients, stored by UpdateCoefficients for a steady pitch or derived for every sample
 * by Run<true>. The ladder's state_ persists between calls; the settling hooks examine it, clear
 * it if it has gone bad, or repeat its last output once the stages have come to rest.
 */
#include "dsp/filters/ug_filter_biquad.h"

#include <cmath>

#include "dsp/tables/named_tables.h"
#include "engine/tl_audio_master.h"

namespace tl {

void ug_filter_biquad::ListInterface(InterfaceList& list) {
    list.Add(kSignal, AudioPlug(&signal_, DR_IN, "Signal", "0", "", IO_NOT_POLY_SENSITIVE));
    list.Add(kPitch, AudioPlug(&pitch_, DR_IN, "Pitch", "5", "", IO_AUTO_AUDIO_IN,
                             "Controls the Filter's 'Cutoff'. 1 Volt per Octave or 1 Volt / kHz switchable"));
    list.Add(kResonance, AudioPlug(&resonance_, DR_IN, "Resonance", "5", "", IO_AUTO_AUDIO_IN,
                             "Emphasises the Cutoff frequency"));
    list.Add(kOutput, AudioPlug(&out_, DR_OUT, "Output", "0"));
    list.Add(kMode, ValuePlug(&mode_, DR_IN, DT_ENUM, "Mode", "0", "4 Pole LP", IO_HIDDEN, "Not used at present"));
    list.Add(kBoostCut, AudioPlug(&boost_cut_, DR_IN, "Boost/Cut", "0", "10,-10,10,-10", IO_HIDDEN | IO_AUTO_AUDIO_IN,
                             "For Parametric Filters, +ve = boost, -ve = cut. NOT USED AT PRESENT"));
    list.Add(kFreqScale, ValuePlug(&freq_scale_, DR_PARAMETER, DT_ENUM, "Freq Scale", "0", "1 Volt/Octave, 1 Volt/kHz ", 0,
                             "Switches between 1 Volt per Octave or 1 Volt per kHz response."));
}

void ug_filter_biquad::Open() {
    sample_rate_ = master->sample_rate();
    // Both tables are made for a sample rate, so sample_rate_ has to be set before them, and they
    // have to be set before UpdateCoefficients reads them.
    tables_.kp = &dsp::LadderKpTable(sample_rate_);
    tables_.scale = &dsp::LadderScaleTable(sample_rate_);
    ug_base::Open();
    SetOutputs({GetPlug(kOutput)});
    // Reopening starts from silence, with no ringing left over from an earlier run.
    state_ = {};
    UpdateCoefficients();
    SelectRoutine();
    StartSettling();
}

void ug_filter_biquad::UpdateCoefficients() {
    coefficients_ = dsp::LadderCoefficientsFor(CurrentSample(GetPlug(kPitch)), CurrentSample(GetPlug(kResonance)),
                                               Scale(), tables_, sample_rate_);
}

void ug_filter_biquad::InputChanged(const UPlug* plug, int32_t status) {
    // Signal changes do not affect the coefficients, so they skip the recalculation.
    if (plug == GetPlug(kPitch) || plug == GetPlug(kResonance) || plug == GetPlug(kFreqScale)) UpdateCoefficients();
}

void ug_filter_biquad::SelectRoutine() {
    if (GetPlug(kPitch)->status == ST_RUN)
        SetRoutine(&ug_filter_biquad::Run<true>);
    else
        SetRoutine(&ug_filter_biquad::Run<false>);
}

template <bool kStreamPitch>
void ug_filter_biquad::Run(int32_t offset, int32_t count) {
    const float* in = signal_ + offset;
    float* out = out_ + offset;
    dsp::LadderState s = state_;
    if constexpr (kStreamPitch) {
        const float* pitch = pitch_ + offset;
        const float* resonance = resonance_ + offset;
        const dsp::FreqScale scale = Scale();
        for (int32_t k = 0; k < count; ++k)
            out[k] = s.Step(in[k], dsp::LadderCoefficientsFor(pitch[k], resonance[k], scale, tables_, sample_rate_));
    } else {
        // A local copy of the coefficients stays fixed for the whole block.
        const dsp::LadderCoefficients c = coefficients_;
        for (int32_t k = 0; k < count; ++k) out[k] = s.Step(in[k], c);
    }
    state_ = s;
}

void ug_filter_biquad::ResetNonFinite() {
    // The last stage feeds back into the first, so one NaN or infinity soon spreads through the
    // ladder; clearing a single stage would not be enough, and all of it is reset.
    if (!state_.Finite()) state_ = {};
}

bool ug_filter_biquad::Converged(float x) {
    const dsp::LadderState& s = state_;
    // At rest the first three stages pass their input unchanged: with k = 0.5 and p = 0.75, a
    // steady 1 gives 0.75 * 2 - 0.5 = 1. Their gaps therefore shrink to zero. The last stage is
    // left out because its cubic limit keeps it away from y3, and x is not compared because
    // feedback shifts t_prev away from it. A NaN makes the test false.
    return std::fabs(s.y2 - s.y1) + std::fabs(s.y3 - s.y2) + std::fabs(s.y1 - s.t_prev) < kSettleThreshold;
}

void ug_filter_biquad::WriteSettled(int32_t offset, int32_t count) {
    // The resting output is the last stage's value, which resonance pulls
    // below the input; the input itself would be a step.
    const float y = state_.y4;
    // Only the output is written; state_ stays as it was, so Run can resume from the same values
    // without a jump.
    for (int32_t k = 0; k < count; ++k) out_[offset + k] = y;
}

}  // namespace tl
