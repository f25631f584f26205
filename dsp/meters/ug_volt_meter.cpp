/*
 * Keeps a running mean of the input, or of its square, and turns it into display updates.
 * OnPlugStateChange starts MeterRoutine, which cuts each range at the update points, lets
 * Accumulate fold the samples into mean_, and publishes the value to feed_ when it differs from
 * the last one. Once the input has stopped and the value no longer moves, the module idles until
 * the next plug change. VoltMeterText later turns a published value into text.
 */
#include "dsp/meters/ug_volt_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/tl_audio_master.h"

namespace tl {

namespace {
// The mean forgets over about this many samples.
constexpr int32_t kSpan = 1000;
}  // namespace

void ug_volt_meter::ListInterface(InterfaceList& list) {
    list.Add(kSignalIn, AudioPlug(&in_, DR_IN, "Signal in", "0", "", IO_NOT_POLY_SENSITIVE, "Input signal"));
    list.Add(kMode, ValuePlug(&mode_, DR_PARAMETER, DT_ENUM, "Mode", "0", "DC,AC RMS", 0,
                              "Choose between DC Average Voltage, or AC RMS Voltage Readout"));
    list.Add(kUpdateRate, ValuePlug(&update_rate_, DR_PARAMETER, DT_ENUM, "Update Rate", "0", "Regular=2, Fast=5", 0,
                                    "Chooses how often the display is updated"));
}

std::string ug_volt_meter::VoltMeterText(float value, bool ac_rms) {
    // The square root is taken here because the published AC value is a mean of squares: 0.25
    // gives 0.5, shown as "5.00".
    double volts = ac_rms ? std::sqrt(std::max(double(value), 0.0)) : double(value);
    volts *= 10.0;
    char text[64];
    std::snprintf(text, sizeof text, volts < 1.0 ? "%.3f" : (volts < 100.0 ? "%.2f" : "%.1f"), volts);
    return text;
}

int32_t ug_volt_meter::Period() const {
    // Two or five updates a second; anything else (the stored default is
    // not in the list) reads as the regular rate.
    const int32_t rate = update_rate_ == 5 ? 5 : 2;
    // At least 1, since a period of 0 would leave MeterRoutine looping without consuming samples.
    return std::max(int32_t(master->sample_rate()) / rate, 1);
}

void ug_volt_meter::Open() {
    ug_base::Open();
    period_ = Period();
    until_update_ = period_;
    mean_ = 0.0;
    handed_any_ = false;
    SetRoutine(&ug_volt_meter::IdleRoutine);
}

void ug_volt_meter::OnPlugStateChange(SampleTime, Link*, int32_t) {
    period_ = Period();
    // A shorter period takes effect at once, while a longer one waits for the running countdown to
    // end.
    until_update_ = std::min(until_update_, period_);
    SetRoutine(&ug_volt_meter::MeterRoutine);
}

void ug_volt_meter::Accumulate(const float* in, int32_t count) {
    // Runs longer than the span would make the old mean's weight negative.
    while (count > 0) {
        const int32_t n = std::min(count, kSpan);
        double sum = 0.0;
        if (mode_ == 1)
            for (int32_t k = 0; k < n; ++k) sum += double(in[k]) * in[k];
        else
            for (int32_t k = 0; k < n; ++k) sum += in[k];
        // Each sample weighs 1/1000: from a mean of 0, 100 samples of 0.5 give (50 + 900 * 0) /
        // 1000 = 0.05.
        mean_ = (sum + double(kSpan - n) * mean_) * (1.0 / kSpan);
        if (std::fabs(mean_) < 1e-30) mean_ = 0.0;  // no slow denormal arithmetic while it decays
        in += n;
        count -= n;
    }
}

void ug_volt_meter::MeterRoutine(int32_t offset, int32_t count) {
    while (count > 0) {
        const int32_t n = std::min(count, until_update_);
        Accumulate(in_ + offset, n);
        offset += n;
        count -= n;
        until_update_ -= n;
        if (until_update_ > 0) break;
        until_update_ = period_;
        const float m = float(mean_);
        // handed_any_ lets the first value through even if it equals the initial 0 in handed_.
        const bool changed = !handed_any_ || m != handed_;
        if (changed) {
            handed_ = m;
            handed_any_ = true;
            feed_.Publish(m);
            master->QueueDocumentRefresh(this);
        }
        // A stopped input alone is not enough to idle, because the mean is still closing in on the
        // constant.
        if (!changed && GetPlug(kSignalIn)->status != ST_RUN) {
            SetRoutine(&ug_volt_meter::IdleRoutine);
            return;
        }
    }
}

}  // namespace tl
