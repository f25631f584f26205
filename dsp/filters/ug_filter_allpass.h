// "All Pass": second-order all-pass phase shifter. It has no settle check
// and never sleeps.
#pragma once

#include <memory>
#include <string_view>

#include "dsp/filters/allpass.h"
#include "engine/ug_base.h"

namespace tl {

// Derives straight from ug_base rather than from the settling base class, so it handles plug
// changes itself and picks its own routine. The coefficients and the two-value recursion come from
// the dsp helpers; this class supplies buffers, tables and state.
class ug_filter_allpass : public ug_base {
public:
    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_filter_allpass>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_filter_allpass"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

private:
    enum Plug { kSignal, kPitch, kResonance, kOutput, kFreqScale };

    // Any stored value other than 1 selects scale 0.
    dsp::FreqScale Scale() const { return dsp::FreqScale(freq_scale_ == 1 ? 1 : 0); }
    void UpdateCoefficients();
    void SelectRoutine();
    template <bool kStreamPitch>
    void Run(int32_t buffer_offset, int32_t sample_count);

    float* signal_ = nullptr;
    float* pitch_ = nullptr;
    float* resonance_ = nullptr;
    float* out_ = nullptr;
    int16_t freq_scale_ = 0;

    // The pointers inside are null until Open fills them, and the tables are not owned here.
    dsp::AllpassTables tables_;
    dsp::AllpassCoefficients coefficients_;
    dsp::AllpassState state_;
    float sample_rate_ = 44100.0f;
};

}  // namespace tl
