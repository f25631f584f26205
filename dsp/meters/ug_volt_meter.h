// "Volt Meter": a numeric read-out of "Signal in", either its average ("DC")
// or its RMS ("AC RMS"), as a running mean over about 1000 samples, handed
// to the display two ("Regular") or five ("Fast") times a second when it
// changed. VoltMeterText gives the text the display shows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dsp/meters/display_feed.h"
#include "engine/ug_base.h"

namespace tl {

class ug_volt_meter final : public ug_base {
public:
    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_volt_meter>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_volt_meter"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

    // Display (UI) thread: the running mean (DC) or mean of squares (AC
    // RMS), in sample units.
    dsp::ValueFeed& feed() { return feed_; }
    // Construction: "Mode" is "AC RMS".
    bool ac_rms() const { return mode_ == 1; }

    // The read-out for a handed-over value: Volts, three decimals below 1,
    // two below 100, else one.
    static std::string VoltMeterText(float value, bool ac_rms);

private:
    enum Plug : int32_t { kSignalIn, kMode, kUpdateRate };
    int32_t Period() const;
    void Accumulate(const float* in, int32_t count);
    void MeterRoutine(int32_t buffer_offset, int32_t sample_count);

    float* in_ = nullptr;
    int16_t mode_ = 0;
    int16_t update_rate_ = 0;
    int32_t period_ = 0;
    int32_t until_update_ = 0;
    double mean_ = 0.0;
    float handed_ = 0.0f;
    bool handed_any_ = false;
    dsp::ValueFeed feed_;
};

}  // namespace tl
