/*
 * Tracks the highest input sample over a period and publishes a bar position at its end.
 * MeterRoutine splits a run where a period ends, and Update turns peak_ into a position, limits
 * the fall and decides whether more updates are needed. OnPlugStateChange starts the updates again
 * after they have stopped.
 */
#include "dsp/meters/ug_peak_meter.h"

#include <algorithm>
#include <cmath>

#include "engine/tl_audio_master.h"

namespace tl {

void ug_peak_meter::ListInterface(InterfaceList& list) {
    list.Add(kSignalIn, AudioPlug(&in_, DR_IN, "Signal in", "0", "", IO_NOT_POLY_SENSITIVE, "Input signal"));
    list.Add(kResponse, ValuePlug(&response_, DR_IN, DT_ENUM, "Response", "0", "Decibel, Linear"));
}

float ug_peak_meter::Position(float peak, int16_t response) {
    if (response == 1) return 100.0f * peak;
    // A peak of 0.5 (5 V) gives log10(1) = 0, so 90; the floor keeps the logarithm finite and puts
    // silence at -180.
    return 22.5f * std::log10(std::max(2.0f * peak, 1e-12f)) + 90.0f;
}

void ug_peak_meter::Open() {
    ug_base::Open();
    period_ = std::max(int32_t(master->sample_rate()) / 6, 1);
    until_update_ = period_;
    updating_ = false;
    peak_ = -1e30f;
    shown_ = -1.0f;
    SetRoutine(&ug_peak_meter::MeterRoutine);
}

void ug_peak_meter::OnPlugStateChange(SampleTime, Link*, int32_t) {
    if (!updating_) {
        updating_ = true;
        until_update_ = period_;
    }
    SetRoutine(&ug_peak_meter::MeterRoutine);
}

void ug_peak_meter::Update(int32_t offset) {
    const float target = Position(peak_, response_);
    // From 90 down to a target of 30 the bar shows 70, 50 and 30; max returns the target itself,
    // so the exact comparison below can end the updates.
    shown_ = target > shown_ ? target : std::max(target, shown_ - kFallPerUpdate);
    feed_.Publish(shown_);
    master->QueueDocumentRefresh(this);
    // The next period starts from the last sample of this one.
    peak_ = in_[offset];
    updating_ = GetPlug(kSignalIn)->status == ST_RUN || shown_ != target;
    until_update_ = period_;
}

void ug_peak_meter::MeterRoutine(int32_t offset, int32_t count) {
    if (!updating_) {
        SetRoutine(&ug_peak_meter::IdleRoutine);
        return;
    }
    const float* in = in_;
    while (count > 0) {
        const int32_t n = std::min(count, until_update_);
        float peak = peak_;
        for (int32_t k = offset; k < offset + n; ++k) peak = std::max(peak, in[k]);
        peak_ = peak;
        offset += n;
        count -= n;
        until_update_ -= n;
        if (until_update_ > 0) return;
        Update(offset - 1);
        if (!updating_) return;
    }
}

}  // namespace tl
