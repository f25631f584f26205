// "Monostable": a rising edge on "Signal in" (Schmitt trigger) while the
// output is low starts a 5 V pulse of "Pulse Length" (10 V = 1 second, at
// least one sample); edges during the pulse are ignored. Both edges of the
// pulse are sent as ST_ONE_OFF at their samples. A pulse longer than one
// block ends by a timed event, so a static input leaves the routine with
// nothing to do meanwhile.
//
// The length is bounded: a negative, huge or non-numeric "Pulse Length"
// gives at least 1 sample and at most kMaxPulseSamples.
#pragma once

#include <memory>
#include <string_view>

#include "dsp/logic/logic_levels.h"
#include "engine/ug_base.h"

namespace tl {

class ug_monostable final : public ug_base {
public:
    // About 6.8 hours at 44.1 kHz: far inside the 32-bit sample clock.
    static constexpr int32_t kMaxPulseSamples = 1 << 30;

    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_monostable>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_monostable"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

    // Pulse length in samples for a "Pulse Length" sample value.
    static int32_t PulseSamples(float length, float sample_rate);

private:
    enum Plug : int32_t { kSignalIn, kPulseLength, kSignalOut };
    // Reads the input at offset (sample time `time`): starts or ends a pulse.
    void Advance(int32_t offset, SampleTime time);
    void StartPulse(int32_t offset, SampleTime time);
    void EndPulse(SampleTime time);
    void EndPulseEvent();
    void StreamRoutine(int32_t buffer_offset, int32_t sample_count);
    void StaticRoutine(int32_t buffer_offset, int32_t sample_count);

    float* in_ = nullptr;
    float* length_ = nullptr;
    float* out_ = nullptr;
    dsp::SchmittTrigger trigger_;
    float level_ = dsp::kLogicLow;
    bool inline_end_ = false;  // the routine ends the pulse at end_
    bool streaming_ = false;   // "Signal in" streams
    SampleTime end_ = 0;
};

}  // namespace tl
