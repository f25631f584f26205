// "Denormal Cleaner": the input, with single-precision denormals replaced by
// 0. The sample's bits are copied, never computed on, so every other value
// passes exactly.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <string_view>

#include "dsp/mixing/ug_generic_1_1.h"
#include "dsp/utility/denormal_bits.h"

namespace tl {

class ug_denormal_stop final : public ug_generic_1_1 {
public:
    ug_denormal_stop() { UseOperation<ug_denormal_stop>(); }
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_denormal_stop>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_denormal_stop"; }
    static float Apply(float x) {
        const uint32_t bits = std::bit_cast<uint32_t>(x);
        return std::bit_cast<float>(dsp::IsDenormal(x) ? 0u : bits);
    }
};

}  // namespace tl
