// "Quantiser": rounds "Signal In" to the nearest multiple of "Step Size"
// (both in Volts, so a 1 V step gives whole Volts); a step under 1e-9
// (0 V, or negative) counts as 1e-9. The output streams while either input
// does, reading a static input once per run; static inputs give one block
// and the module sleeps.
#pragma once

#include <cmath>
#include <memory>
#include <string_view>

#include "engine/ug_base.h"

namespace tl {

class ug_quantiser final : public ug_base {
public:
    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_quantiser>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_quantiser"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

    static float Quantise(float in, float step) {
        step = step >= 1e-9f ? step : 1e-9f;  // also NaN
        return step * std::floor((in + step * 0.5f) / step);
    }

private:
    enum Plug : int32_t { kSignalIn, kStepSize, kSignalOut };
    void BothStreaming(int32_t buffer_offset, int32_t sample_count);
    void SignalStreaming(int32_t buffer_offset, int32_t sample_count);
    void StepStreaming(int32_t buffer_offset, int32_t sample_count);
    void StaticRoutine(int32_t buffer_offset, int32_t sample_count);

    float* in_ = nullptr;
    float* step_ = nullptr;
    float* out_ = nullptr;
};

}  // namespace tl
