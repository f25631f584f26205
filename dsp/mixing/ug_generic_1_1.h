// Base of the one-in, one-out modules ("Ceil", "Floor"): the output status
// follows the input's; a streaming input runs the kernel per sample, a static
// one computes it over one block and idles.
#pragma once

#include <cstdint>

#include "engine/ug_base.h"

namespace tl {

class ug_generic_1_1 : public ug_base {
public:
    // Construction.
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

protected:
    // Construction: Derived supplies `static float Apply(float x)`.
    template <class Derived>
    void UseOperation() {
        kernel_ = static_cast<ProcessRoutine>(&ug_generic_1_1::Kernel<Derived>);
    }

private:
    enum Plug { kSignalIn, kSignalOut };

    template <class Derived>
    void Kernel(int32_t buffer_offset, int32_t sample_count) {
        const float* in = in_ + buffer_offset;
        float* out = out_ + buffer_offset;
        for (int32_t k = 0; k < sample_count; ++k) out[k] = Derived::Apply(in[k]);
    }
    void StaticRoutine(int32_t buffer_offset, int32_t sample_count);

    float* in_ = nullptr;
    float* out_ = nullptr;
    ProcessRoutine kernel_ = nullptr;
};

}  // namespace tl
