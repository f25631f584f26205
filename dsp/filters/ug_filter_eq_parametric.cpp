/*
 * Runs a peaking equaliser section over the signal and lets it sleep once the input is constant
 * and the section is at rest. Open primes coefficients and state, then hands over to the settling
 * base, which calls InputChanged and then SelectRoutine on each plug change. Run carries state_
 * from call to call, using either the cached coefficients_ or ones computed for each sample.
 * Converged snaps the state to rest and WriteSettled copies that value out.
 */
#include "dsp/filters/ug_filter_eq_parametric.h"

#include <cmath>

#include "engine/tl_audio_master.h"

namespace tl {

void ug_filter_eq_parametric::ListInterface(InterfaceList& list) {
    list.Add(kSignal, AudioPlug(&signal_, DR_IN, "Signal", "0", "", IO_NOT_POLY_SENSITIVE));
    list.Add(kPitch, AudioPlug(&pitch_, DR_IN, "Pitch", "5", "", IO_AUTO_AUDIO_IN,
                             "Controls the Filter's 'Cutoff'. 1 Volt per Octave or 1 Volt / kHz switchable"));
    list.Add(kResonance, AudioPlug(&resonance_, DR_IN, "Resonance", "5", "", IO_AUTO_AUDIO_IN,
                             "Emphasises the Cutoff frequency"));
    list.Add(kOutput, AudioPlug(&out_, DR_OUT, "Output", "0"));
    list.Add(kMode, ValuePlug(&mode_, DR_IN, DT_ENUM, "Mode", "0", "4 Pole LP", 0, "Not used at present"));
    list.Add(kBoostCut, AudioPlug(&boost_cut_, DR_IN, "Boost/Cut", "0", "10,-10,10,-10", IO_AUTO_AUDIO_IN,
                             "For Parametric Filters, +ve = boost, -ve = cut. NOT USED AT PRESENT"));
    list.Add(kFreqScale, ValuePlug(&freq_scale_, DR_PARAMETER, DT_ENUM, "Freq Scale", "0", "1 Volt/Octave, 1 Volt/kHz ", 0,
                             "Switches between 1 Volt per Octave or 1 Volt per kHz response."));
}

void ug_filter_eq_parametric::Open() {
    sample_rate_ = master->sample_rate();
    ug_base::Open();
    SetOutputs({GetPlug(kOutput)});
    state_ = {};
    UpdateCoefficients();
    SelectRoutine();
    // This must come last because it runs a settle check at once. With a static signal of 0 the
    // cleared state already counts as converged, so the check replaces the routine just selected
    // and sends ST_STOP to the plugs given to SetOutputs.
    StartSettling();
}

void ug_filter_eq_parametric::UpdateCoefficients() {
    coefficients_ = dsp::PeakingEqCoefficientsFor(CurrentSample(GetPlug(kPitch)), CurrentSample(GetPlug(kResonance)),
                                                  CurrentSample(GetPlug(kBoostCut)), Scale(), sample_rate_);
}

void ug_filter_eq_parametric::InputChanged(const UPlug* plug, int32_t status) {
    if (plug == GetPlug(kPitch) || plug == GetPlug(kResonance) || plug == GetPlug(kBoostCut) ||
        plug == GetPlug(kFreqScale))
        UpdateCoefficients();
}

void ug_filter_eq_parametric::SelectRoutine() {
    if (GetPlug(kPitch)->status == ST_RUN)
        SetRoutine(&ug_filter_eq_parametric::Run<true>);
    else
        SetRoutine(&ug_filter_eq_parametric::Run<false>);
}

template <bool kStreamPitch>
void ug_filter_eq_parametric::Run(int32_t offset, int32_t count) {
    const float* in = signal_ + offset;
    float* out = out_ + offset;
    dsp::PeakingEqState s = state_;
    if constexpr (kStreamPitch) {
        const float* pitch = pitch_ + offset;
        const float* resonance = resonance_ + offset;
        const float* boost = boost_cut_ + offset;
        const dsp::FreqScale scale = Scale();
        for (int32_t k = 0; k < count; ++k)
            out[k] = s.Step(in[k], dsp::PeakingEqCoefficientsFor(pitch[k], resonance[k], boost[k], scale, sample_rate_));
    } else {
        const dsp::PeakingEqCoefficients c = coefficients_;
        for (int32_t k = 0; k < count; ++k) out[k] = s.Step(in[k], c);
    }
    // The loops work on a local copy; without this store the next call would start from old
    // history.
    state_ = s;
}

void ug_filter_eq_parametric::ResetNonFinite() {
    // One bad delayed value would feed back into later outputs, so all four are cleared together.
    if (!state_.Finite()) state_ = {};
}

bool ug_filter_eq_parametric::Converged(float x) {
    // At rest every delayed input and output equals the constant input (the
    // section passes DC unchanged); a check that merely found the input
    // static would cut off a ringing peak.
    const dsp::PeakingEqState& s = state_;
    const float spread = std::fabs(s.x1 - x) + std::fabs(s.x2 - x) + std::fabs(s.y1 - x) + std::fabs(s.y2 - x);
    // Four deviations of 3e-7 add up to 1.2e-6 and pass; four of 1e-6 fail. The negated comparison
    // also rejects a NaN sum.
    if (!(spread < kSettleThreshold)) return false;
    // Removing the last tiny error makes y1, which WriteSettled repeats, exactly the input.
    state_ = {x, x, x, x};
    return true;
}

void ug_filter_eq_parametric::WriteSettled(int32_t offset, int32_t count) {
    const float y = state_.y1;
    for (int32_t k = 0; k < count; ++k) out_[offset + k] = y;
}

}  // namespace tl
