// "LED Indicator": lights (100) while "Signal in" is above "Threshold",
// otherwise dark (0). The input is watched sample by sample: a crossing
// lights the LED at once, and the display is updated every sixth of a second
// with whether the input crossed during the period that ended, so even a
// one-sample crossing stays visible. Once the inputs are static the LED
// shows their state and the module stops updating.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "dsp/meters/display_feed.h"
#include "engine/ug_base.h"

namespace tl {

class ug_led final : public ug_base {
public:
    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_led>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_led"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

    // Display (UI) thread: 0 or 100.
    dsp::ValueFeed& feed() { return feed_; }

private:
    enum Plug : int32_t { kSignalIn, kThreshold, kAppearance };
    void Show(float value);
    bool Streaming() const;
    void Update(SampleTime time);
    void LedRoutine(int32_t buffer_offset, int32_t sample_count);

    float* in_ = nullptr;
    float* threshold_ = nullptr;
    int16_t appearance_ = 0;
    int32_t period_ = 0;
    int32_t until_update_ = 0;  // samples to the next update; 0: none pending
    bool scanning_ = false;
    float value_ = 0.0f;
    float shown_ = -1.0f;  // so the first update always shows
    dsp::ValueFeed feed_;
};

}  // namespace tl
