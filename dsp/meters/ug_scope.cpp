/*
 * Records short stretches of two signals for the display. ScopeRoutine is a state machine stepped
 * per sample: it waits for A to be low, then for it to rise, then counts a capture and publishes
 * it if it was stored. StartCapture is entered from a crossing or from the free-run timeout.
 */
#include "dsp/meters/ug_scope.h"

#include "engine/tl_audio_master.h"

namespace tl {

void ug_scope::ListInterface(InterfaceList& list) {
    list.Add(kSignalA, AudioPlug(&a_, DR_IN, "Signal A", "0", "", IO_NOT_POLY_SENSITIVE));
    list.Add(kSignalB, AudioPlug(&b_, DR_IN, "Signal B", "0", "", IO_NOT_POLY_SENSITIVE));
}

void ug_scope::Open() {
    ug_base::Open();
    period_ = int32_t(master->sample_rate()) / 3;
    // At first the scope takes the first crossing, or free-runs after one
    // hold-off.
    state_ = kWaitLow;
    holdoff_ = 0;
    crossed_ = true;
    captured_ = 0;
    SetRoutine(&ug_scope::ScopeRoutine);
}

void ug_scope::StartCapture(SampleTime time, bool triggered) {
    state_ = kCapturing;
    captured_ = 0;
    // Decided once per capture, so a display that frees the buffer midway does not get a partly
    // filled one.
    storing_ = feed_.Free();
    if (!storing_) return;
    feed_.Data().start = time;
    feed_.Data().triggered = triggered;
}

void ug_scope::ScopeRoutine(int32_t offset, int32_t count) {
    for (int32_t k = offset; k < offset + count; ++k) {
        const float a = a_[k];
        if (state_ != kCapturing) {
            --holdoff_;
            if (state_ == kWaitLow) {
                if (a <= 0.0f) state_ = kWaitTrigger;
            } else if (a > 0.0f) {
                if (holdoff_ < 0) {
                    StartCapture(clock + SampleTime(k - offset), true);
                } else {
                    crossed_ = true;  // too early: wait for the next one
                    state_ = kWaitLow;
                }
            }
            // With a period of 14700, a capture without a trigger starts on sample 14701 after the
            // last one, or on sample 29401 if an early crossing was seen.
            if (state_ != kCapturing && holdoff_ < 0 && (!crossed_ || holdoff_ < -period_))
                StartCapture(clock + SampleTime(k - offset), false);
            if (state_ != kCapturing) continue;
        }
        // The sample that started the capture reaches this point too and becomes the first one
        // stored.
        if (storing_) {
            feed_.Data().a[size_t(captured_)] = a;
            feed_.Data().b[size_t(captured_)] = b_[k];
        }
        if (++captured_ < kCaptureLength) continue;
        if (storing_) {
            feed_.Publish();
            master->QueueDocumentRefresh(this);
        }
        state_ = kWaitLow;
        holdoff_ = period_;
        crossed_ = false;
    }
}

}  // namespace tl
