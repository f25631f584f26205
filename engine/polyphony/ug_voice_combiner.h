// "Voice Combiner": an adder the user places where the voices of a
// polyphonic container should meet. It ends the per-note part of the patch:
// what follows it exists once, whatever the number of voices.
#pragma once

#include <memory>
#include <string_view>

#include "engine/ug_adder.h"

namespace tl {

class ug_voice_combiner : public ug_adder {
public:
    ug_voice_combiner() { SetFlag(UG_STOPS_POLY_ANALYSIS, true); }
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_voice_combiner>(); }
    // Construction.
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_voice_combiner"; }
};

}  // namespace tl
