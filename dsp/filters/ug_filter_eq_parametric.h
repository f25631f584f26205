// "Parametric EQ": peaking equaliser. "Boost/Cut" sets the gain at the centre
// frequency (10 dB per volt); "Resonance" sets the bandwidth (1 octave per
// volt). "Mode" is listed but not read.
#pragma once

#include <memory>
#include <string_view>

#include "dsp/filters/peaking_eq.h"
#include "dsp/filters/ug_filter_settling.h"

namespace tl {

class ug_filter_eq_parametric : public ug_filter_settling {
public:
    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_filter_eq_parametric>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_filter_eq_parametric"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;

private:
    enum Plug { kSignal, kPitch, kResonance, kOutput, kMode, kBoostCut, kFreqScale };
    static_assert(kSignal == kSignalInput);

    void InputChanged(const UPlug* plug, int32_t status) override;
    void SelectRoutine() override;
    void ResetNonFinite() override;
    bool Converged(float x) override;
    void WriteSettled(int32_t buffer_offset, int32_t sample_count) override;

    dsp::FreqScale Scale() const { return dsp::FreqScale(freq_scale_ == 1 ? 1 : 0); }
    void UpdateCoefficients();
    template <bool kStreamPitch>
    void Run(int32_t buffer_offset, int32_t sample_count);

    float* signal_ = nullptr;
    float* pitch_ = nullptr;
    float* resonance_ = nullptr;
    float* out_ = nullptr;
    int16_t mode_ = 0;
    float* boost_cut_ = nullptr;
    int16_t freq_scale_ = 0;

    dsp::PeakingEqCoefficients coefficients_;
    dsp::PeakingEqState state_;
    float sample_rate_ = 44100.0f;
};

}  // namespace tl
