// "1 Pole LP": one-pole low-pass filter. The high-pass ("1 Pole HP",
// ug_filter_1pole_hp) is the same filter with the complementary output.
#pragma once

#include <memory>
#include <string_view>

#include "dsp/filters/one_pole.h"
#include "dsp/filters/ug_filter_settling.h"

namespace tl {

// Holds both one-pole filters in one class: is_low_pass_, fixed at construction, decides which
// output Run and WriteSettled produce, while the recursion and its coefficient stay the same. The
// settling base class drives it through the private overrides.
class ug_filter_1pole : public ug_filter_settling {
public:
    // Construction.
    ug_filter_1pole() : ug_filter_1pole(true) {}
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_filter_1pole>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_filter_1pole"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;

protected:
    // For derived classes: passing false gives the high-pass without overriding any processing.
    explicit ug_filter_1pole(bool is_low_pass) : is_low_pass_(is_low_pass) {}

private:
    enum Plug { kSignal, kPitch, kOutput, kFreqScale };
    // The base class refers to the signal input by its own index, so the signal must keep that
    // place in Plug.
    static_assert(kSignal == kSignalInput);

    void InputChanged(const UPlug* plug, int32_t status) override;
    void SelectRoutine() override;
    void ResetNonFinite() override;
    bool Converged(float x) override;
    void WriteSettled(int32_t buffer_offset, int32_t sample_count) override;

    // Maps 1 to 1 and every other stored value to 0, so an unexpected plug value falls back to the
    // first scale.
    dsp::FreqScale Scale() const { return dsp::FreqScale(freq_scale_ == 1 ? 1 : 0); }
    template <bool kLowPass, bool kStreamPitch>
    void Run(int32_t buffer_offset, int32_t sample_count);

    float* signal_ = nullptr;
    float* pitch_ = nullptr;
    float* out_ = nullptr;
    int16_t freq_scale_ = 0;

    const dsp::ULookup* table_ = nullptr;  // "1 pole l"
    dsp::OnePoleState state_;
    // Coefficient for a pitch that is not streaming; the streaming Run variants ignore it.
    float a_ = 0.0f;
    float sample_rate_ = 44100.0f;
    bool is_low_pass_;
};

}  // namespace tl
