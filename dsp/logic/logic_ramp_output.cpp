/*
 * Writes a logic output as short ramps followed by one block of the steady level. Set only plans a
 * ramp; Run produces the samples and sends the stop.
 */
#include "dsp/logic/logic_ramp_output.h"

#include <algorithm>

#include "engine/ug_base.h"

namespace tl::dsp {

void LogicRampOutput::Attach(ug_base* owner, UPlug* plug) {
    owner_ = owner;
    plug_ = plug;
    out_ = owner->SampleBuffer(plug);
    current_ = level_;
    ramp_left_ = 0;
    fill_left_ = owner->BlockSize();
}

void LogicRampOutput::Set(SampleTime time, float level) {
    if (level == level_) return;
    const bool was_ramping = ramp_left_ > 0;
    level_ = level;
    // From 0 to 0.5 the step is 0.125. If the target returns to 0 after two samples, the new ramp
    // starts at 0.25 with a step of -0.0625, and no second ST_RUN is sent.
    step_ = (level - current_) / float(kRampLength);
    ramp_left_ = kRampLength;
    fill_left_ = 0;
    if (!was_ramping) owner_->SendStatus(plug_, time, ST_RUN);
}

bool LogicRampOutput::Run(int32_t offset, int32_t count, SampleTime time) {
    float* out = out_ + offset;
    int32_t i = 0;
    if (ramp_left_ > 0) {
        const int32_t n = std::min(count, ramp_left_);
        for (; i < n; ++i) {
            --ramp_left_;
            // The last sample takes the target itself, so rounding in the steps cannot leave an
            // offset.
            current_ = ramp_left_ == 0 ? level_ : current_ + step_;
            out[i] = current_;
        }
        if (ramp_left_ == 0) {
            owner_->SendStatus(plug_, time + SampleTime(i - 1), ST_STOP);
            fill_left_ = owner_->BlockSize();
        }
    }
    if (fill_left_ > 0 && i < count) {
        const int32_t n = std::min(count - i, fill_left_);
        std::fill(out + i, out + i + n, level_);
        fill_left_ -= n;
    }
    return active();
}

}  // namespace tl::dsp
