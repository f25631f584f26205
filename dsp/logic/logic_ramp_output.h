// One output of a clocked logic module. A new level does not jump: it starts
// a 4-sample linear ramp from wherever the output is, so edges carry no
// clicks. The output streams (ST_RUN) while it ramps and stops (ST_STOP) on
// the sample that holds the new level; that level is then written for one
// more block (so every sample of the buffer holds it) and nothing after.
//
// Unlike a ramp driven from the start of a routine call, Run takes the time of
// its first sample, so a module may write its outputs in pieces between the
// edges it finds inside one call.
#pragma once

#include <cstdint>

#include "engine/engine_types.h"

namespace tl {
class ug_base;
class UPlug;
}  // namespace tl

namespace tl::dsp {

class LogicRampOutput {
public:
    static constexpr int32_t kRampLength = 4;

    // Construction or Open, before Attach: the level the output starts at.
    void Preset(float level) { level_ = current_ = level; }
    // Open: the plug of owner this output writes.
    void Attach(ug_base* owner, UPlug* plug);
    // Audio thread: move to level, the ramp's first sample being `time`.
    // A level equal to the current target is ignored.
    void Set(SampleTime time, float level);
    // Audio thread: writes count samples at offset, the first of them at
    // `time`; true while the output still has samples to write.
    bool Run(int32_t offset, int32_t count, SampleTime time);
    // Audio thread: true while a ramp or the settling block is pending.
    bool active() const { return ramp_left_ > 0 || fill_left_ > 0; }
    float level() const { return level_; }

private:
    ug_base* owner_ = nullptr;
    UPlug* plug_ = nullptr;
    float* out_ = nullptr;
    float level_ = 0.0f;    // target
    float current_ = 0.0f;  // last sample written
    float step_ = 0.0f;
    int32_t ramp_left_ = 0;
    int32_t fill_left_ = 0;
};

}  // namespace tl::dsp
