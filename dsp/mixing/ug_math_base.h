// Base of the two-input arithmetic modules ("Level Adj", "Ring Modulator",
// "Multiply", "Divide", "Subtract"). It derives the output status from the
// inputs', runs a per-sample kernel while either input streams (with a
// constant operand read once per range where only one does), and otherwise
// writes the constant result for one block and idles. Modules with the zero
// short-cut treat a static 0 on either input as a static output.
#pragma once

#include <cstdint>

#include "engine/sample_loops.h"
#include "engine/ug_base.h"

namespace tl {

class ug_math_base : public ug_base {
public:
    // Construction.
    void Open() override;
    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

protected:
    enum Plug { kInput1, kInput2, kOutput };

    // Construction: Derived supplies `static float Apply(float a, float b)`.
    template <class Derived>
    void UseOperation(bool zero_shortcut);
    // Construction: the three plugs, with the flags of "Input 1" and
    // "Input 2" and the help text on "Input 1".
    void ListPlugs(InterfaceList& list, int32_t input1_flags, int32_t input2_flags, const char* help);

private:
    using Scalar = float (*)(float, float);

    template <class Derived>
    void BothStreaming(int32_t buffer_offset, int32_t sample_count);
    template <class Derived>
    void FirstConstant(int32_t buffer_offset, int32_t sample_count);
    template <class Derived>
    void SecondConstant(int32_t buffer_offset, int32_t sample_count);
    void ConstantRoutine(int32_t buffer_offset, int32_t sample_count);

    float* in1_ = nullptr;
    float* in2_ = nullptr;
    float* out_ = nullptr;
    bool zero_shortcut_ = false;
    Scalar apply_ = nullptr;
    ProcessRoutine both_streaming_ = nullptr;
    ProcessRoutine first_constant_ = nullptr;
    ProcessRoutine second_constant_ = nullptr;
};

template <class Derived>
void ug_math_base::UseOperation(bool zero_shortcut) {
    zero_shortcut_ = zero_shortcut;
    apply_ = &Derived::Apply;
    both_streaming_ = static_cast<ProcessRoutine>(&ug_math_base::BothStreaming<Derived>);
    first_constant_ = static_cast<ProcessRoutine>(&ug_math_base::FirstConstant<Derived>);
    second_constant_ = static_cast<ProcessRoutine>(&ug_math_base::SecondConstant<Derived>);
}

template <class Derived>
void ug_math_base::BothStreaming(int32_t offset, int32_t count) {
    const float* a = in1_ + offset;
    const float* b = in2_ + offset;
    float* out = out_ + offset;
    MapSamples(a, b, out, count, [](float x, float y) { return Derived::Apply(x, y); });
}

template <class Derived>
void ug_math_base::FirstConstant(int32_t offset, int32_t count) {
    const float a = in1_[offset];
    const float* b = in2_ + offset;
    float* out = out_ + offset;
    MapSamples(b, out, count, [a](float y) { return Derived::Apply(a, y); });
}

template <class Derived>
void ug_math_base::SecondConstant(int32_t offset, int32_t count) {
    const float* a = in1_ + offset;
    const float b = in2_[offset];
    float* out = out_ + offset;
    MapSamples(a, out, count, [b](float x) { return Derived::Apply(x, b); });
}

}  // namespace tl
