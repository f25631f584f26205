// "Delay": a circular-buffer delay line of up to ten seconds with a
// modulated read position, optional linear interpolation of the output and
// feedback. "Modulation" at +5 V reads the full "Delay Time (secs)", at -5 V
// one sample; "Delay2" (ug_delay2) maps 0 … 10 V instead.
//
// Memory: the buffer for the longest delay (ten seconds at the engine's rate)
// is allocated at Open, so a change of "Delay Time (secs)" while playing only
// clears the part now in use and never allocates on the audio thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"

namespace tl {

class ug_delay : public ug_base {
public:
    // The mapping of "Modulation" onto the buffer and the texts that go with
    // it.
    struct ModulationRange {
        float center;  // the value (sample units) that reads the full delay
        const char* modulation_default;
        const char* modulation_range;
        const char* modulation_help;
        const char* delay_time_default;
    };
    static constexpr float kMaxSeconds = 10.0f;

    ug_delay();

    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_delay>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_delay"; }
    void ListInterface(InterfaceList& list) override;
    // Construction: allocates the ten-second buffer.
    void Open() override;

    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

    enum Plug { kSignalIn, kModulation, kSignalOut, kDelayTime, kInterpolate, kFeedback };

    // Construction: buffer length in samples for a delay time at a rate:
    // trunc(rate × seconds), at least 1 and at most ten seconds' worth.
    // NaN and negative times give 1.
    static int32_t BufferLength(float seconds, float sample_rate);

protected:
    explicit ug_delay(const ModulationRange& range);

private:
    // Audio thread (and Open): the length for "Delay Time (secs)", cleared.
    void ResetBuffer();
    void SetReadPosition(float modulation);
    void SelectRoutine();
    template <bool kInterpolated>
    void SelectRoutineFor(bool modulated, bool fed_back);
    template <bool kInterpolated, bool kModulated, bool kFedBack>
    void Run(int32_t buffer_offset, int32_t sample_count);

    const ModulationRange& range_;
    float* in_ = nullptr;
    float* modulation_ = nullptr;
    float* out_ = nullptr;
    float* feedback_in_ = nullptr;
    float delay_time_ = 0.25f;
    bool interpolate_ = false;

    std::vector<float> buffer_;  // ten seconds, allocated at Open
    int32_t size_ = 1;           // samples in use
    int32_t write_index_ = 0;
    int32_t read_offset_ = 0;    // the read is write_index_ + read_offset_ (mod size_)
    float fraction_ = 0.0f;
    float feedback_ = 0.0f;      // "Feedback" while it does not stream
};

}  // namespace tl
