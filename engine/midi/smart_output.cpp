/*
 * Produces the samples of one control output. SetValue picks the target and prepares either a jump
 * or the starting differences of a ramp; Run then advances the ramp by additions alone and
 * afterwards writes the constant until the fill countdown is used up. Attach must come first,
 * since both use the owner, plug and buffer it stores.
 */
#include "engine/midi/smart_output.h"

#include <algorithm>

#include "engine/ug_base.h"

namespace tl {

void smart_output::Attach(ug_base* owner, UPlug* plug) {
    owner_ = owner;
    plug_ = plug;
    out_ = owner->SampleBuffer(plug);
    fill_countdown_ = owner->BlockSize();
}

void smart_output::SetValue(SampleTime time, float value, int32_t length) {
    // Repeating the current target neither restarts a running ramp nor sends another status.
    if (value == value_) return;
    // A ramp interrupted midway continues from the level it has reached, so the output does not
    // step.
    const double from = ramping_ ? current_ : double(value_);
    value_ = value;
    fill_countdown_ = owner_->BlockSize();
    if (length <= 0 || mode_ == kJump) {
        ramping_ = false;
        owner_->SendStatus(plug_, time, ST_ONE_OFF);
        return;
    }
    const double d = double(value) - from;
    const double n = double(length);
    current_ = from;
    remaining_ = length;
    if (mode_ == kLinear) {
        step_ = d / n;
        second_ = third_ = 0.0;
    } else {
        // 3u^2 - 2u^3 for u from 0 to 1 over n samples.
        const double n3 = n * n * n;
        // For d = 1 and n = 4 the differences start at 0.15625, 0.1875 and -0.1875, and Run
        // produces 0.15625, 0.5, 0.84375 and 1.
        step_ = d * (3.0 * n - 2.0) / n3;
        second_ = d * 6.0 * (n - 2.0) / n3;
        third_ = -12.0 * d / n3;
    }
    if (!ramping_) {
        ramping_ = true;
        owner_->SendStatus(plug_, time, ST_RUN);
    }
}

void smart_output::Run(int32_t offset, int32_t count, bool& all_static) {
    float* out = out_ + offset;
    int32_t i = 0;
    if (ramping_) {
        all_static = false;
        const int32_t n = std::min(count, remaining_);
        for (; i < n; ++i) {
            current_ += step_;
            step_ += second_;
            second_ += third_;
            out[i] = float(current_);
        }
        remaining_ -= n;
        if (remaining_ > 0) return;
        // The exact target replaces the last sum, which may carry rounding error.
        out[n - 1] = value_;
        ramping_ = false;
        owner_->SendStatus(plug_, owner_->clock + SampleTime(n - 1), ST_STOP);
        fill_countdown_ = owner_->BlockSize();
    }
    if (fill_countdown_ > 0 && i < count) {
        all_static = false;
        std::fill(out + i, out + count, value_);
        fill_countdown_ -= count - i;
    }
}

void smart_output::Resume() {
    if (fill_countdown_ > 0) fill_countdown_ = owner_->BlockSize();
}

}  // namespace tl
