// "SV Filter": state-variable filter with low-pass, high-pass, band-pass and
// band-reject outputs. Only the outputs that are connected are computed where
// a cheaper routine covers them.
#pragma once

#include <memory>
#include <string_view>

#include "dsp/filters/state_variable.h"
#include "dsp/filters/ug_filter_settling.h"

namespace tl {

// Keeps one filter state and a cached set of coefficients, and chooses among five routines by
// linked outputs and streaming inputs. The base calls the private overrides; the derived class
// itself only starts the settling, at the end of Open.
class ug_filter_sv : public ug_filter_settling {
public:
    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_filter_sv>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_filter_sv"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;

private:
    // These values are the plug indices used by ListInterface and GetPlug, so an entry moved here
    // moves the plug in the interface as well.
    enum Plug { kSignal, kPitch, kResonance, kLowPass, kHiPass, kBandPass, kBandReject, kFreqScale };
    static_assert(kSignal == kSignalInput);

    void InputChanged(const UPlug* plug, int32_t status) override;
    void SelectRoutine() override;
    void ResetNonFinite() override;
    bool Converged(float x) override;
    void WriteSettled(int32_t buffer_offset, int32_t sample_count) override;

    dsp::FreqScale Scale() const { return dsp::FreqScale(freq_scale_ == 1 ? 1 : 0); }
    void UpdateFrequency();
    // Call this before UpdateFrequency when both are due, because it sets the limit that the other
    // one applies.
    void UpdateResonance();

    // Routines.
    void LowPassRoutine(int32_t buffer_offset, int32_t sample_count);
    void LowPassPitchRoutine(int32_t buffer_offset, int32_t sample_count);
    void HighPassRoutine(int32_t buffer_offset, int32_t sample_count);
    void AllOutputsRoutine(int32_t buffer_offset, int32_t sample_count);
    void AllOutputsModulatedRoutine(int32_t buffer_offset, int32_t sample_count);

    float* signal_ = nullptr;
    float* pitch_ = nullptr;
    float* resonance_ = nullptr;
    float* low_pass_ = nullptr;
    float* hi_pass_ = nullptr;
    float* band_pass_ = nullptr;
    float* band_reject_ = nullptr;
    int16_t freq_scale_ = 0;

    // Holds pointers to tables obtained in Open for the current sample rate; no routine may run
    // before they are set.
    dsp::StateVariableTables tables_;
    dsp::StateVariableState state_;
    float sample_rate_ = 44100.0f;
    float f_ = 0.0f;
    float q_ = 2.0f;
    float f_limit_ = 0.0f;
    // Each flag means that the other three outputs have no links, not that the named output has
    // one.
    bool only_lp_ = false;
    bool only_hp_ = false;
};

}  // namespace tl
