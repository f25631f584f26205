// "Control Plugs": reports the level of the audio signals wired to it to its
// document module, which shows them on the panel. The document gives it its
// plugs; it watches the audio inputs among them, keeps a running average of
// each (about 1000 samples long) and, ten times a second, asks the UI thread
// to refresh the document module when a level moved.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

namespace tl {

class ug_control_plugs : public ug_base {
public:
    enum Plug : int32_t { kTemplate };
    // Reports per second.
    static constexpr int32_t kPollRate = 10;
    // Samples the running average spans.
    static constexpr int32_t kAverageLength = 1000;
    // Smallest change of level worth a report.
    static constexpr float kReportThreshold = 0.00001f;

    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_control_plugs>(); }
    // Construction.
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_control_plugs"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;

    // Any thread once open: the watched inputs, from the last audio input
    // plug to the first.
    int32_t WatchedCount() const { return int32_t(watched_.size()); }
    const UPlug* WatchedPlug(int32_t index) const { return watched_[size_t(index)].plug; }
    // Any thread: the level last reported for a watched input.
    float ReportedLevel(int32_t index) const { return watched_[size_t(index)].reported.load(); }

private:
    struct Watched {
        const UPlug* plug = nullptr;
        const float* samples = nullptr;
        float average = 0.0f;
        std::atomic<float> reported{0.0f};
    };

    void AverageRoutine(int32_t buffer_offset, int32_t sample_count);
    void Report();
    SampleTime ReportInterval() const;

    // Sized at Open, never resized while running.
    std::vector<Watched> watched_;
};

}  // namespace tl
