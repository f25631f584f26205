// "X-Mix": cross-fades between two inputs under the panner's fade laws.
// +5 V on "Mix" gives only "Input A", -5 V only "Input B".
#pragma once

#include <memory>
#include <string_view>

#include "dsp/mixing/ug_pan.h"

namespace tl {

class ug_cross_fade : public ug_pan {
public:
    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_cross_fade>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_cross_fade"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

private:
    enum Plug { kInputA, kInputB, kMix, kSignalOut, kFadeLaw };

    void UpdateStaticGains();
    void ModulatedRoutine(int32_t buffer_offset, int32_t sample_count);
    void StaticGainRoutine(int32_t buffer_offset, int32_t sample_count);
    void ConstantRoutine(int32_t buffer_offset, int32_t sample_count);

    float* input_a_ = nullptr;
    float* input_b_ = nullptr;
    float* mix_ = nullptr;
    float* out_ = nullptr;
    float gain_a_ = 0.0f;
    float gain_b_ = 0.0f;
};

}  // namespace tl
