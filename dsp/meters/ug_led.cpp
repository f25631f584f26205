/*
 * Compares the signal with the threshold sample by sample and sends the panel 0 or 100. LedRoutine
 * looks for a crossing and counts down until_update_; at zero, Update shows the period's result
 * and decides whether to start another. A status change on an input restarts this work, and the
 * routine goes idle once no period is pending.
 */
#include "dsp/meters/ug_led.h"

#include "engine/tl_audio_master.h"

namespace tl {

void ug_led::ListInterface(InterfaceList& list) {
    list.Add(kSignalIn, AudioPlug(&in_, DR_IN, "Signal in", "0", "", IO_NOT_POLY_SENSITIVE, "Input signal"));
    list.Add(kThreshold, AudioPlug(&threshold_, DR_IN, "Threshold", "3.333", "100, 0, 10, 0", IO_NOT_POLY_SENSITIVE,
                                   "Voltage where light switches on"));
    list.Add(kAppearance, ValuePlug(&appearance_, DR_PARAMETER, DT_ENUM, "Appearance", "0", "LED", 0, "Not currently Used"));
}

void ug_led::Open() {
    ug_base::Open();
    period_ = int32_t(master->sample_rate()) / 6;
    if (period_ < 1) period_ = 1;
    until_update_ = 0;
    scanning_ = false;
    value_ = 0.0f;
    shown_ = -1.0f;
    SetRoutine(&ug_led::LedRoutine);
}

void ug_led::Show(float value) {
    // A steady LED publishes nothing and causes no display refresh.
    if (value == shown_) return;
    shown_ = value;
    feed_.Publish(value);
    master->QueueDocumentRefresh(this);
}

bool ug_led::Streaming() const {
    return GetPlug(kSignalIn)->status == ST_RUN || GetPlug(kThreshold)->status == ST_RUN;
}

void ug_led::OnPlugStateChange(SampleTime, Link*, int32_t) {
    scanning_ = true;
    // A period already running is kept, so frequent status changes cannot put off the update.
    if (until_update_ == 0) until_update_ = period_;
    SetRoutine(&ug_led::LedRoutine);
}

void ug_led::Update(SampleTime time) {
    Show(value_);
    if (Streaming()) {
        value_ = 0.0f;
        scanning_ = true;
        until_update_ = period_;
        return;
    }
    // Static inputs: one more period shows their own state, then the LED
    // rests.
    const int32_t offset = int32_t(time - BlockStart());
    const float level = in_[offset] > threshold_[offset] ? 100.0f : 0.0f;
    scanning_ = false;
    if (level == shown_) {
        until_update_ = 0;
        return;
    }
    // For example, an LED lit by a pulse that has ended stays at 100 for one more period, then
    // goes to 0.
    value_ = level;
    until_update_ = period_;
}

void ug_led::LedRoutine(int32_t offset, int32_t count) {
    for (int32_t k = offset; k < offset + count; ++k) {
        if (scanning_ && in_[k] > threshold_[k]) {
            value_ = 100.0f;
            scanning_ = false;  // lit for the rest of the period
            Show(100.0f);
        }
        // The scan comes first, so the period's last sample still counts toward the result shown.
        if (until_update_ > 0 && --until_update_ == 0) Update(clock + SampleTime(k - offset));
    }
    if (until_update_ == 0 && !scanning_) SetRoutine(&ug_led::IdleRoutine);
}

}  // namespace tl
