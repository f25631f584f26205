/*
 * Runs a state-variable filter whose single step yields high, low and band values, from which up
 * to four outputs are written. Open looks at which outputs are linked, and SelectRoutine combines
 * that with the plug statuses to pick one of five routines. The routines share state_ and the
 * cached f_, q_ and f_limit_, which InputChanged refreshes before a routine is selected. The
 * settling base decides when to sleep, using Converged to test the state and WriteSettled to write
 * the resting outputs.
 */
#include "dsp/filters/ug_filter_sv.h"

#include <cmath>

#include "dsp/tables/named_tables.h"
#include "engine/tl_audio_master.h"

namespace tl {

void ug_filter_sv::ListInterface(InterfaceList& list) {
    list.Add(kSignal, AudioPlug(&signal_, DR_IN, "Signal", "0", "", IO_NOT_POLY_SENSITIVE));
    list.Add(kPitch, AudioPlug(&pitch_, DR_IN, "Pitch", "5", "", IO_AUTO_AUDIO_IN,
                             "Controls the Filter's 'Cutoff'. 1 Volt per Octave"));
    list.Add(kResonance, AudioPlug(&resonance_, DR_IN, "Resonance", "5", "", IO_AUTO_AUDIO_IN,
                             "Emphasises the Cutoff frequency"));
    list.Add(kLowPass, AudioPlug(&low_pass_, DR_OUT, "Low Pass", "0"));
    list.Add(kHiPass, AudioPlug(&hi_pass_, DR_OUT, "Hi Pass", "0"));
    list.Add(kBandPass, AudioPlug(&band_pass_, DR_OUT, "Band Pass", "0"));
    list.Add(kBandReject, AudioPlug(&band_reject_, DR_OUT, "Band Reject", "0"));
    // The order of the two choices matters: the second one, value 1, is the value Scale() tests
    // for.
    list.Add(kFreqScale, ValuePlug(&freq_scale_, DR_PARAMETER, DT_ENUM, "Freq Scale", "0", "1 Volt/Octave, 1 Volt/kHz ", 0,
                             "Switches between 1 Volt per Octave or 1 Volt per kHz response."));
}

void ug_filter_sv::Open() {
    sample_rate_ = master->sample_rate();
    // Both table pointers must be set before UpdateResonance and UpdateFrequency below, which pass
    // tables_ on to the lookups.
    tables_.cutoff = &dsp::StateVariableCutoffTable(sample_rate_);
    tables_.resonance_limit = &dsp::StateVariableResonanceLimitTable();
    ug_base::Open();
    SetOutputs({GetPlug(kLowPass), GetPlug(kHiPass), GetPlug(kBandPass), GetPlug(kBandReject)});
    state_ = {};
    // Resonance goes first because it fills f_limit_, which is still 0 from construction and which
    // UpdateFrequency passes on as the limit for f_.
    UpdateResonance();
    UpdateFrequency();
    // Links are examined only here, so the two flags stay fixed until the next Open. With no
    // output linked at all, both flags come out true.
    const bool band_outputs_free = GetPlug(kBandPass)->links.empty() && GetPlug(kBandReject)->links.empty();
    only_lp_ = band_outputs_free && GetPlug(kHiPass)->links.empty();
    only_hp_ = band_outputs_free && GetPlug(kLowPass)->links.empty();
    SelectRoutine();
    StartSettling();
}

void ug_filter_sv::UpdateFrequency() {
    f_ = dsp::StateVariableFrequency(CurrentSample(GetPlug(kPitch)), Scale(), f_limit_, tables_, sample_rate_);
}

void ug_filter_sv::UpdateResonance() {
    dsp::StateVariableResonance(CurrentSample(GetPlug(kResonance)), tables_, &q_, &f_limit_);
    if (f_ > f_limit_) f_ = f_limit_;
}

void ug_filter_sv::InputChanged(const UPlug* plug, int32_t status) {
    if (plug == GetPlug(kResonance)) UpdateResonance();
    if (plug == GetPlug(kPitch) || plug == GetPlug(kFreqScale)) UpdateFrequency();
}

void ug_filter_sv::SelectRoutine() {
    const bool pitch_streams = GetPlug(kPitch)->status == ST_RUN;
    const bool resonance_streams = GetPlug(kResonance)->status == ST_RUN;
    // Low pass is tested first, so it also serves the case where both flags are true. A lone
    // high-pass output with a streaming pitch has no routine of its own and falls through to the
    // modulated one, which writes all four outputs.
    if (only_lp_) {
        if (pitch_streams)
            SetRoutine(&ug_filter_sv::LowPassPitchRoutine);
        else
            SetRoutine(&ug_filter_sv::LowPassRoutine);
    } else if (only_hp_ && !pitch_streams) {
        SetRoutine(&ug_filter_sv::HighPassRoutine);
    } else if (pitch_streams || resonance_streams) {
        SetRoutine(&ug_filter_sv::AllOutputsModulatedRoutine);
    } else {
        SetRoutine(&ug_filter_sv::AllOutputsRoutine);
    }
}

void ug_filter_sv::LowPassRoutine(int32_t offset, int32_t count) {
    const float* in = signal_ + offset;
    float* lp = low_pass_ + offset;
    dsp::StateVariableState s = state_;
    const float f = f_, q = q_;
    for (int32_t k = 0; k < count; ++k) {
        s.Step(in[k], f, q);
        lp[k] = s.low;
    }
    // Flushing happens once per call, on the local copy and before the store, so the next call
    // starts from the flushed state.
    s.FlushTinyState();
    state_ = s;
}

void ug_filter_sv::LowPassPitchRoutine(int32_t offset, int32_t count) {
    const float* in = signal_ + offset;
    const float* pitch = pitch_ + offset;
    float* lp = low_pass_ + offset;
    dsp::StateVariableState s = state_;
    const dsp::FreqScale scale = Scale();
    for (int32_t k = 0; k < count; ++k) {
        // The cutoff follows the pitch sample by sample, but stays under the f_limit_ cached by
        // the last resonance update.
        const float f = dsp::StateVariableFrequency(pitch[k], scale, f_limit_, tables_, sample_rate_);
        s.Step(in[k], f, q_);
        lp[k] = s.low;
    }
    s.FlushTinyState();
    state_ = s;
}

void ug_filter_sv::HighPassRoutine(int32_t offset, int32_t count) {
    const float* in = signal_ + offset;
    float* hp = hi_pass_ + offset;
    dsp::StateVariableState s = state_;
    const float f = f_, q = q_;
    // Step returns the high-pass value directly, so this loop need not read the low or band state.
    for (int32_t k = 0; k < count; ++k) hp[k] = s.Step(in[k], f, q);
    s.FlushTinyState();
    state_ = s;
}

void ug_filter_sv::AllOutputsRoutine(int32_t offset, int32_t count) {
    const float* in = signal_ + offset;
    float *lp = low_pass_ + offset, *hp = hi_pass_ + offset, *bp = band_pass_ + offset, *br = band_reject_ + offset;
    dsp::StateVariableState s = state_;
    const float f = f_, q = q_;
    for (int32_t k = 0; k < count; ++k) {
        const float high = s.Step(in[k], f, q);
        lp[k] = s.low;
        hp[k] = high;
        bp[k] = s.band;
        // Band reject is the sum of the two sides: high 0.2 and low 0.3 give 0.5. At rest high is
        // 0, so the sum equals low, as WriteSettled writes it.
        br[k] = high + s.low;
    }
    s.FlushTinyState();
    state_ = s;
}

void ug_filter_sv::AllOutputsModulatedRoutine(int32_t offset, int32_t count) {
    const float* in = signal_ + offset;
    const float* pitch = pitch_ + offset;
    const float* resonance = resonance_ + offset;
    float *lp = low_pass_ + offset, *hp = hi_pass_ + offset, *bp = band_pass_ + offset, *br = band_reject_ + offset;
    dsp::StateVariableState s = state_;
    const dsp::FreqScale scale = Scale();
    for (int32_t k = 0; k < count; ++k) {
        float q, f_limit;
        // Resonance has to be worked out before the frequency, since it yields the limit for this
        // very sample. The cached f_, q_ and f_limit_ are neither read nor changed here.
        dsp::StateVariableResonance(resonance[k], tables_, &q, &f_limit);
        const float f = dsp::StateVariableFrequency(pitch[k], scale, f_limit, tables_, sample_rate_);
        const float high = s.Step(in[k], f, q);
        lp[k] = s.low;
        hp[k] = high;
        bp[k] = s.band;
        br[k] = high + s.low;
    }
    s.FlushTinyState();
    state_ = s;
}

void ug_filter_sv::ResetNonFinite() {
    if (!std::isfinite(state_.low)) state_.low = 0.0f;
    if (!std::isfinite(state_.band)) state_.band = 0.0f;
}

bool ug_filter_sv::Converged(float x) {
    // Low alone could pass through x while the filter still rings, so band must be near zero too.
    // Errors of 1e-6 and 2e-7 add up to 1.2e-6 and pass under 1.5e-6; a NaN sum fails the negated
    // test.
    if (!(std::fabs(state_.low - x) + std::fabs(state_.band) < kSettleThreshold)) return false;
    state_.low = x;
    state_.band = 0.0f;
    return true;
}

void ug_filter_sv::WriteSettled(int32_t offset, int32_t count) {
    // Converged has just set low to the constant input, so low pass and band reject repeat that
    // input while the other two outputs are silent.
    const float low = state_.low;
    for (int32_t k = 0; k < count; ++k) {
        low_pass_[offset + k] = low;
        band_reject_[offset + k] = low;
        hi_pass_[offset + k] = 0.0f;
        band_pass_[offset + k] = 0.0f;
    }
}

}  // namespace tl
