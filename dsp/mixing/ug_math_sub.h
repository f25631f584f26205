// "Subtract": input 2 subtracted from input 1.
#pragma once

#include <memory>
#include <string_view>

#include "dsp/mixing/ug_math_base.h"

namespace tl {

class ug_math_sub : public ug_math_base {
public:
    // Construction.
    ug_math_sub() { UseOperation<ug_math_sub>(false); }
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_math_sub>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_math_sub"; }
    void ListInterface(InterfaceList& list) override;

    // Any thread: the operation on two sample values.
    static float Apply(float a, float b) { return a - b; }
};

}  // namespace tl
