// "Moog Filter" (also the obsolete "Filter2 obsolete" and "Filter obs"): a
// four-pole resonant low-pass ladder. "Mode" is listed but not read;
// "Boost/Cut" is ignored.
#pragma once

#include <memory>
#include <string_view>

#include "dsp/filters/ladder.h"
#include "dsp/filters/ug_filter_settling.h"

namespace tl {

// Pairs a ladder state with its coefficients and leaves sleeping and waking to the settling base,
// which calls InputChanged before SelectRoutine on each plug change, so the coefficients are
// updated before a routine is chosen.
class ug_filter_biquad : public ug_filter_settling {
public:
    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_filter_biquad>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_filter_biquad"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;

private:
    enum Plug { kSignal, kPitch, kResonance, kOutput, kMode, kBoostCut, kFreqScale };
    // The base reads the signal through GetPlug(kSignalInput), which is index 0; moving kSignal
    // from first place would make settle checks watch another plug.
    static_assert(kSignal == kSignalInput);

    void InputChanged(const UPlug* plug, int32_t status) override;
    void SelectRoutine() override;
    void ResetNonFinite() override;
    bool Converged(float x) override;
    void WriteSettled(int32_t buffer_offset, int32_t sample_count) override;

    // Only a stored 1 selects scale 1; any other value, such as 0 or 7, gives scale 0, so the cast
    // never sees an unexpected number.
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

    dsp::LadderTables tables_;
    dsp::LadderCoefficients coefficients_;
    dsp::LadderState state_;
    float sample_rate_ = 44100.0f;
};

}  // namespace tl
