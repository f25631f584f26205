// "1 Pole HP": the one-pole filter's high-pass output (input minus low-pass).
#pragma once

#include <memory>
#include <string_view>

#include "dsp/filters/ug_filter_1pole.h"

namespace tl {

class ug_filter_1pole_hp : public ug_filter_1pole {
public:
    // Construction.
    ug_filter_1pole_hp() : ug_filter_1pole(false) {}
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_filter_1pole_hp>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_filter_1pole_hp"; }
};

}  // namespace tl
