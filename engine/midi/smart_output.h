// Drives one audio output of a control module with stepped or ramped values:
// a jump sends one status change; a ramp streams (ST_RUN) until it reaches
// its target, then stops (ST_STOP). After any change the constant is written
// for one block so the buffer holds it, and then nothing is written at all.
// The ramp state lives here: starting a ramp never allocates.
#pragma once

#include <cstdint>

#include "engine/engine_types.h"

namespace tl {

class ug_base;
class UPlug;

class smart_output {
public:
    enum Mode : int32_t { kJump = 0, kLinear = 1, kSmooth = 2 };

    // Construction.
    smart_output(int32_t mode, int32_t ramp_length) : mode_(mode), ramp_length_(ramp_length) {}
    // Open: the output this drives (a plug of owner with its sample block).
    void Attach(ug_base* owner, UPlug* plug);

    // Audio thread: move to value, over length samples (<= 0: at once).
    void SetValue(SampleTime time, float value, int32_t length);
    // Audio thread: SetValue with the default ramp length.
    void Set(SampleTime time, float value) { SetValue(time, value, ramp_length_); }
    // Audio thread, from the owner's sample routine: writes count samples at
    // offset; clears all_static when it wrote anything.
    void Run(int32_t buffer_offset, int32_t sample_count, bool& all_static);
    // Audio thread: after the owner was resumed, the constant is written again.
    void Resume();

    // The value the output holds or is ramping to.
    float value() const { return value_; }

private:
    ug_base* owner_ = nullptr;
    UPlug* plug_ = nullptr;
    float* out_ = nullptr;
    int32_t mode_;
    int32_t ramp_length_;
    float value_ = 0.0f;
    int32_t fill_countdown_ = 0;
    // Ramp: forward differences of the curve.
    bool ramping_ = false;
    double current_ = 0.0;
    double step_ = 0.0;
    double second_ = 0.0;
    double third_ = 0.0;
    int32_t remaining_ = 0;
};

}  // namespace tl
