// "Peak Meter": a level bar. Every sixth of a second the highest input
// sample of the period (signed: a negative-only signal reads as silence)
// becomes a bar position, in "Decibel" 22.5 per decade with 90 at 5 V, or in
// "Linear" 100 at 10 V. The bar rises at once and falls by at most 20 an
// update. Updating stops when the input is static and the bar has settled.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "dsp/meters/display_feed.h"
#include "engine/ug_base.h"

namespace tl {

class ug_peak_meter final : public ug_base {
public:
    static constexpr float kFallPerUpdate = 20.0f;

    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_peak_meter>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_peak_meter"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

    // Display (UI) thread: the bar position.
    dsp::ValueFeed& feed() { return feed_; }

    // The bar position for a peak (sample units) in a response mode.
    static float Position(float peak, int16_t response);

private:
    enum Plug : int32_t { kSignalIn, kResponse };
    void Update(int32_t offset);
    void MeterRoutine(int32_t buffer_offset, int32_t sample_count);

    float* in_ = nullptr;
    int16_t response_ = 0;
    int32_t period_ = 0;
    int32_t until_update_ = 0;
    bool updating_ = false;
    float peak_ = 0.0f;
    float shown_ = -1.0f;
    dsp::ValueFeed feed_;
};

}  // namespace tl
