// "Denormal Detector": 5.0 (50 V, an unmistakable flag) for every input
// sample that is a single-precision denormal, else 0.
#pragma once

#include <memory>
#include <string_view>

#include "dsp/mixing/ug_generic_1_1.h"
#include "dsp/utility/denormal_bits.h"

namespace tl {

class ug_denormal_detect final : public ug_generic_1_1 {
public:
    ug_denormal_detect() { UseOperation<ug_denormal_detect>(); }
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_denormal_detect>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_denormal_detect"; }
    static float Apply(float x) { return dsp::IsDenormal(x) ? 5.0f : 0.0f; }
};

}  // namespace tl
