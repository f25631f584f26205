// "Inverter": the input with its sign reversed. Several old types of no
// other use ("Phaser", "Tester", the "UConverter" types) are this module.
#pragma once

#include <memory>
#include <string_view>

#include "dsp/mixing/ug_generic_1_1.h"

namespace tl {

class ug_inverter final : public ug_generic_1_1 {
public:
    ug_inverter() { UseOperation<ug_inverter>(); }
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_inverter>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_inverter"; }
    static float Apply(float x) { return -x; }
};

}  // namespace tl
