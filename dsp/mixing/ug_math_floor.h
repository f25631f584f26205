// "Floor": rounds down to whole volts.
#pragma once

#include <cmath>
#include <memory>
#include <string_view>

#include "dsp/mixing/ug_generic_1_1.h"

namespace tl {

// Gives its Apply to ug_generic_1_1 as the kernel. Samples are scaled to volts, floored and scaled
// back, so 0.37 (3.7 V) becomes 0.3 and -0.37 becomes -0.4.
class ug_math_floor : public ug_generic_1_1 {
public:
    // Construction.
    ug_math_floor() { UseOperation<ug_math_floor>(); }
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_math_floor>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_math_floor"; }

    // Any thread.
    static float Apply(float x) { return 0.1f * std::floor(10.0f * x); }
};

}  // namespace tl
