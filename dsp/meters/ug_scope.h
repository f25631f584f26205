// "Scope": captures 102 samples of "Signal A" and "Signal B" for the panel's
// two-channel display. A capture starts where A crosses upward through 0 V
// (A at or below 0 V, then above); after each capture the scope holds off
// for a third of a second, so the display refreshes at most three times a
// second. If A made no upward crossing during the hold-off (a constant, or a
// signal slower than 3 Hz) the scope captures at once when it ends (free
// run); if it did, the scope waits for the next crossing, at most one more
// hold-off. While the display has not taken the last capture, a capture only
// counts its samples. The module never sleeps.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "dsp/meters/display_feed.h"
#include "engine/ug_base.h"

namespace tl {

class ug_scope final : public ug_base {
public:
    static constexpr int32_t kCaptureLength = 102;
    struct Capture {
        std::array<float, kCaptureLength> a{};
        std::array<float, kCaptureLength> b{};
        SampleTime start = 0;  // sample clock of a[0]
        bool triggered = false;  // false: a free-running capture
    };

    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_scope>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_scope"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    bool CanSleep() const override { return false; }

    // Display (UI) thread: the newest capture.
    dsp::DisplayFeed<Capture>& feed() { return feed_; }

private:
    enum Plug : int32_t { kSignalA, kSignalB };
    enum State { kCapturing, kWaitLow, kWaitTrigger };
    void StartCapture(SampleTime time, bool triggered);
    void ScopeRoutine(int32_t buffer_offset, int32_t sample_count);

    float* a_ = nullptr;
    float* b_ = nullptr;
    State state_ = kWaitLow;
    int32_t holdoff_ = 0;      // samples left; negative once it has run out
    int32_t period_ = 0;       // the hold-off length
    bool crossed_ = false;     // A crossed upward during the hold-off
    int32_t captured_ = 0;
    bool storing_ = false;
    dsp::DisplayFeed<Capture> feed_;
};

}  // namespace tl
