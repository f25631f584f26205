// "Delay2": the delay line of "Delay" with "Modulation" mapped from 0 V (one
// sample) to +10 V (the full "Delay Time (secs)"), which defaults to 1 s.
#pragma once

#include <memory>
#include <string_view>

#include "dsp/delays/ug_delay.h"

namespace tl {

class ug_delay2 : public ug_delay {
public:
    ug_delay2();
    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_delay2>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_delay2"; }
};

}  // namespace tl
