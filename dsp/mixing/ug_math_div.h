// "Divide": input 1 divided by input 2, in volts (V1 / V2). A quotient that
// is not finite (a zero or vanishing divisor) gives 0: an infinity or NaN
// would stick in every filter downstream and reach the host.
#pragma once

#include <cmath>
#include <memory>
#include <string_view>

#include "dsp/mixing/ug_math_base.h"

namespace tl {

class ug_math_div : public ug_math_base {
public:
    // Construction.
    ug_math_div() { UseOperation<ug_math_div>(false); }
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_math_div>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_math_div"; }
    void ListInterface(InterfaceList& list) override;

    // Any thread: the operation on two sample values.
    static float Apply(float a, float b) {
        const float q = a / b * 0.1f;
        return std::isfinite(q) ? q : 0.0f;
    }
};

}  // namespace tl
