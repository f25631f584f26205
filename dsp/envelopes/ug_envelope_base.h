// Segment engine of the envelope generators: a gate drives a chain of
// straight-line segments, each moving the level toward a target and then
// either holding there (the sustain segment while the gate is high, the end
// segment for good) or handing over to the next one. The output is the level
// times "Overall Level".
//
// Two routines cooperate: the driver (the module's process routine) reads the
// gate, and the segment routine writes samples for the current segment. A
// segment routine returns how many samples it wrote; it may stop early when
// its segment ends, and the driver then calls the next segment's routine for
// the rest of the run.
#pragma once

#include <cstdint>

#include "engine/midi/ug_notesource.h"
#include "engine/ug_base.h"

namespace tl {

class ug_envelope_base : public ug_base {
public:
    // Voice event the note source forwards to its envelopes when a voice is
    // to be silenced at once (its note restarts in another voice).
    static constexpr int32_t kNoteStolenEvent = ug_notesource::kNoteStolenEvent;
    // Per-sample fraction of the level a quick release removes: 15 samples
    // from any level to silence.
    static constexpr float kFastReleaseFraction = 0.06666667f;

    // Construction (engine start or a voice opened by a note): registers
    // with the voice's note source for quick releases, finds the gate,
    // "Overall Level" and "Signal Out" plugs, prepares the segments and
    // starts the segment the envelope rests in.
    void Open() override;
    // Audio thread.
    void HandleEvent(ug_event* e) override;
    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

    // Inspection (tests, displays); audio thread or a stopped engine.
    int32_t current_segment() const { return current_segment_; }
    float level() const { return float(level_); }
    bool moving() const { return moving_; }

protected:
    using SegmentRoutine = int32_t (ug_envelope_base::*)(int32_t buffer_offset, int32_t sample_count);

    // Audio thread: install the routine and output status for the current
    // segment, from the sample at buffer_offset on.
    virtual void StartSegment(int32_t buffer_offset) = 0;
    // Audio thread: an input other than the gate changed status.
    virtual void InputChanged(const UPlug* plug, int32_t buffer_offset) = 0;
    // Construction (Open, after the plugs have their values): bind the
    // segments' inputs and settle the segment indices.
    virtual void PrepareSegments() = 0;
    // Construction: the segment the envelope rests in when opened.
    virtual int32_t OpeningSegment() const { return end_segment_; }

    // Audio thread: leave the current segment (it ended, the gate changed or
    // a quick release was asked for) and start whatever follows.
    void NextSegment(int32_t buffer_offset);

    // Segment starters used by StartSegment. Each sends the output's status
    // at buffer_offset.
    // Constant output level_ * "Overall Level" as it is now (one block
    // written, then idle).
    void BeginHoldConstant(int32_t buffer_offset);
    // level_ * "Overall Level" per sample.
    void BeginHoldModulated(int32_t buffer_offset);
    // "level" input * "Overall Level" per sample; level_ follows the input.
    void BeginFollowLevel(const float* level_in, int32_t buffer_offset);
    // Fixed-rate line to target (rate: level change per sample, either
    // sign); with a constant "Overall Level" the output ramp is precomputed.
    void BeginRamp(float target, float rate, bool overall_streaming, int32_t buffer_offset);
    // Toward target at the rate given per sample by a rate input.
    void BeginChaseRate(float target, const float* rate_in, int32_t buffer_offset);
    // Toward a streaming level input at the rate given by a rate input.
    void BeginChaseStream(const float* level_in, const float* rate_in, int32_t buffer_offset);

    // Level change per sample for a rate input value (1.0 = 10 V): a
    // full-scale change takes 2^(V - 20/3) seconds.
    float RateFromInput(float x) const;

    bool GateStreaming() const { return gate_plug_->status == ST_RUN; }
    bool OverallStreaming() const { return overall_plug_->status == ST_RUN; }
    const UPlug* overall_plug() const { return overall_plug_; }
    int32_t NowOffset() const { return int32_t(clock - BlockStart()); }

    // Segment indices. Derived classes keep end_segment_ within their
    // segments and sustain_segment_ either within them or out of reach.
    int32_t sustain_segment_ = 7;
    int32_t end_segment_ = 7;
    int32_t current_segment_ = 7;
    bool moving_ = false;
    // Accumulated in double: a float sum drifts visibly over the hundreds of
    // thousands of steps a slow segment takes.
    double level_ = 0.0;
    float overall_value_ = 0.0f;
    bool gate_high_ = false;
    bool released_ = true;
    bool fast_release_ = false;

private:
    void GateChange(float gate, int32_t buffer_offset);
    void FastRelease(int32_t buffer_offset);
    // Installs the segment routine and the driver for the gate's status, and
    // sends the output's status.
    void Engage(SegmentRoutine routine, int32_t status, int32_t buffer_offset);

    // Drivers (process routines).
    void StaticGateDriver(int32_t buffer_offset, int32_t sample_count);
    void StreamingGateDriver(int32_t buffer_offset, int32_t sample_count);
    void RunSegments(int32_t buffer_offset, int32_t sample_count);

    // Segment routines.
    int32_t IdleSegment(int32_t buffer_offset, int32_t sample_count);
    int32_t SegmentEnded(int32_t buffer_offset, int32_t sample_count);
    int32_t HoldConstant(int32_t buffer_offset, int32_t sample_count);
    int32_t HoldModulated(int32_t buffer_offset, int32_t sample_count);
    int32_t FollowLevel(int32_t buffer_offset, int32_t sample_count);
    int32_t Ramp(int32_t buffer_offset, int32_t sample_count);
    int32_t RampPrecomputed(int32_t buffer_offset, int32_t sample_count);
    int32_t ChaseRate(int32_t buffer_offset, int32_t sample_count);
    int32_t ChaseStream(int32_t buffer_offset, int32_t sample_count);
    // One step toward target; true once it is reached (level_ = target).
    bool StepToward(double target, double step);

    SegmentRoutine segment_routine_ = &ug_envelope_base::IdleSegment;
    UPlug* gate_plug_ = nullptr;
    UPlug* overall_plug_ = nullptr;
    UPlug* out_plug_ = nullptr;
    const float* gate_ = nullptr;
    const float* overall_ = nullptr;
    float* out_ = nullptr;
    const float* level_in_ = nullptr;  // level input of the current segment
    const float* rate_in_ = nullptr;   // rate input of the current segment

    float target_ = 0.0f;
    double rate_ = 0.0;
    int32_t steps_ = 0;
    double out_value_ = 0.0;
    double out_increment_ = 0.0;
    float sample_rate_ = 44100.0f;
};

}  // namespace tl
