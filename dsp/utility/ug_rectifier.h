// "Rectifier": the magnitude of the input (a full-wave rectifier).
#pragma once

#include <cmath>
#include <memory>
#include <string_view>

#include "dsp/mixing/ug_generic_1_1.h"

namespace tl {

// Gives the absolute value of each sample, so -0.5 becomes 0.5; the constructor passes this type
// to the base class, which is how Apply is picked up without a loop being declared here.
class ug_rectifier final : public ug_generic_1_1 {
public:
    ug_rectifier() { UseOperation<ug_rectifier>(); }
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_rectifier>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_rectifier"; }
    static float Apply(float x) { return std::fabs(x); }
};

}  // namespace tl
