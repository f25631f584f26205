/*
 * Plays the chain of segments sample by sample. Gate edges, quick releases and finished segments
 * lead to NextSegment, which settles the index and moving_ and calls the derived StartSegment.
 * That picks a Begin function, which stores the segment's parameters and installs its routine
 * through Engage; the driver then calls the routine until the run is filled. level_ carries over
 * between segments, so a ramp starts where the previous segment stopped. Open must run first,
 * since it finds the plugs and buffers the rest reads.
 */
#include "dsp/envelopes/ug_envelope_base.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/tl_audio_master.h"

namespace tl {

namespace {

// Step counts at or beyond this do not fit the counter; such a segment lasts
// the longest the counter can hold (about 13.5 hours at 44.1 kHz).
constexpr float kStepLimit = 2147483648.0f;
// A float cannot hold 2147483647, so the limit above is the next float up, 2^31, and is compared
// with >=.
constexpr int32_t kMaxSteps = 2147483647;

}  // namespace

void ug_envelope_base::Open() {
    ug_base::Open();
    if (ug_notesource* source = ug_notesource::OfVoice(*this)) source->AddListener(this);
    sample_rate_ = master->sample_rate();
    gate_plug_ = GetPlugByName("Gate");
    overall_plug_ = GetPlugByName("Overall Level");
    out_plug_ = GetPlugByName("Signal Out");
    if (!gate_plug_ || !overall_plug_ || !out_plug_)
        throw std::logic_error(std::string(ClassName()) + ": needs \"Gate\", \"Overall Level\" and \"Signal Out\" plugs");
    gate_ = SampleBuffer(gate_plug_);
    overall_ = SampleBuffer(overall_plug_);
    out_ = SampleBuffer(out_plug_);
    // The order matters from here on: PrepareSegments settles end_segment_, OpeningSegment reads
    // it, and StartSegment needs the bound inputs. With moving_ false the opening level is taken
    // at once instead of being ramped to.
    PrepareSegments();
    moving_ = false;
    current_segment_ = OpeningSegment();
    StartSegment(NowOffset());
}

void ug_envelope_base::HandleEvent(ug_event* e) {
    if (e->kind == kNoteStolenEvent) {
        FastRelease(NowOffset());
        return;
    }
    ug_base::HandleEvent(e);
}

void ug_envelope_base::OnPlugStateChange(SampleTime, Link* link, int32_t status) {
    const UPlug* plug = link->destination;
    const int32_t offset = NowOffset();
    if (plug != gate_plug_) {
        InputChanged(plug, offset);
        return;
    }
    if (status == ST_RUN) {
        // A streaming gate needs no look at its value here, because the driver compares every
        // sample with gate_high_.
        SetRoutine(&ug_envelope_base::StreamingGateDriver);
    } else {
        // Installed before GateChange, which may return without starting a segment and would then
        // leave the previous routine in place.
        SetRoutine(&ug_envelope_base::StaticGateDriver);
        GateChange(gate_[offset], offset);
    }
}

// --- Gate and segment sequencing ---------------------------------------------

void ug_envelope_base::GateChange(float gate, int32_t offset) {
    const bool high = gate > 0.0f;
    // Only edges act; a gate going from 0.3 to 0.8 changes nothing.
    if (high == gate_high_) return;
    gate_high_ = high;
    if (high) {
        if (!released_) return;
        // Restarts from the level reached, with no jump to zero.
        fast_release_ = false;
        released_ = false;
        // NextSegment increments this, so the chain begins at segment 0.
        current_segment_ = -1;
        NextSegment(offset);
        return;
    }
    if (released_) return;
    released_ = true;
    // A segment at or holding in sustain goes on to the one after it; from elsewhere the release
    // jumps to the end segment. With sustain 2 and end 4, a gate falling in segment 1 sets the
    // index to 3 and NextSegment makes it 4, while one falling in segment 2 leads to 3.
    if (current_segment_ != sustain_segment_ || sustain_segment_ >= end_segment_)
        current_segment_ = end_segment_ - 1;
    NextSegment(offset);
}

void ug_envelope_base::FastRelease(int32_t offset) {
    // gate_high_ is left alone, so a gate that is still high does not restart the envelope; it
    // must fall and rise again.
    released_ = true;
    if (current_segment_ < end_segment_ || level_ != 0.0f) {
        current_segment_ = end_segment_ - 1;
        // Set before NextSegment, which would otherwise hold in a sustain segment just before the
        // end while the gate is high.
        fast_release_ = true;
        NextSegment(offset);
    }
}

void ug_envelope_base::NextSegment(int32_t offset) {
    moving_ = false;
    if (current_segment_ < end_segment_) {
        // Without an advance, moving_ stays false and StartSegment installs a hold. That happens
        // only in the sustain segment, with the gate high and no quick release.
        if (current_segment_ != sustain_segment_ || gate_[offset] <= 0.0f || fast_release_) {
            ++current_segment_;
            moving_ = true;
        }
    } else {
        fast_release_ = false;  // finished: holds at the end level
    }
    StartSegment(offset);
}

// --- Segment starters ----------------------------------------------------------

void ug_envelope_base::Engage(SegmentRoutine routine, int32_t status, int32_t offset) {
    segment_routine_ = routine;
    // The driver is installed anew each time because a finished hold may have put IdleRoutine in
    // its place.
    if (GateStreaming())
        SetRoutine(&ug_envelope_base::StreamingGateDriver);
    else
        SetRoutine(&ug_envelope_base::StaticGateDriver);
    SendStatus(out_plug_, BlockStart() + SampleTime(offset), status);
}

void ug_envelope_base::BeginHoldConstant(int32_t offset) {
    overall_value_ = overall_[offset];
    // One block's worth of samples fills the whole output buffer even from mid-block: with a block
    // of 96 and offset 40, 56 samples are written now and 40 in the next block.
    static_countdown = BlockSize();
    // A constant that replaces another constant must still reach the
    // receivers: ST_STOP after ST_STOP tells them nothing.
    Engage(&ug_envelope_base::HoldConstant, out_plug_->status == ST_RUN ? ST_STOP : ST_ONE_OFF, offset);
}

void ug_envelope_base::BeginHoldModulated(int32_t offset) { Engage(&ug_envelope_base::HoldModulated, ST_RUN, offset); }

void ug_envelope_base::BeginFollowLevel(const float* level_in, int32_t offset) {
    level_in_ = level_in;
    Engage(&ug_envelope_base::FollowLevel, ST_RUN, offset);
}

void ug_envelope_base::BeginRamp(float target, float rate, bool overall_streaming, int32_t offset) {
    target_ = target;
    // The count comes from float32 values, as the segment's rate and levels
    // are float32 values.
    const float delta = target - float(level_);
    // The rate takes the sign of delta, so the quotient below is not negative.
    const float signed_rate = delta >= 0.0f ? std::fabs(rate) : -std::fabs(rate);
    const float exact = delta / signed_rate;
    // 0/0 (nothing to cover) takes one sample; a rate too slow for the
    // counter, down to a rate that underflowed to zero, runs as long as the
    // counter allows instead of overflowing or jumping to the target.
    steps_ = std::isnan(exact) ? 1 : exact >= kStepLimit ? kMaxSteps : std::max(int32_t(exact), 1);
    rate_ = signed_rate;
    overall_value_ = overall_[offset];
    // While "Overall Level" is constant the product is itself a straight line, so RampPrecomputed
    // only has to add.
    out_increment_ = double(overall_value_) * rate_;
    out_value_ = double(overall_value_) * level_;
    Engage(overall_streaming ? &ug_envelope_base::Ramp : &ug_envelope_base::RampPrecomputed, ST_RUN, offset);
}

void ug_envelope_base::BeginChaseRate(float target, const float* rate_in, int32_t offset) {
    target_ = target;
    rate_in_ = rate_in;
    Engage(&ug_envelope_base::ChaseRate, ST_RUN, offset);
}

void ug_envelope_base::BeginChaseStream(const float* level_in, const float* rate_in, int32_t offset) {
    level_in_ = level_in;
    rate_in_ = rate_in;
    Engage(&ug_envelope_base::ChaseStream, ST_RUN, offset);
}

float ug_envelope_base::RateFromInput(float x) const {
    // Each volt doubles the time. An input of 0.5 (5 V) gives 2^(-1.67), about 0.315 seconds, or
    // roughly 0.000072 per sample at 44.1 kHz.
    return float(1.0 / (std::exp2((12000.0 * double(x) - 8000.0) / 1200.0) * double(sample_rate_)));
}

// --- Drivers ---------------------------------------------------------------------

void ug_envelope_base::StaticGateDriver(int32_t offset, int32_t count) { RunSegments(offset, count); }

void ug_envelope_base::StreamingGateDriver(int32_t offset, int32_t count) {
    const float* gate = gate_ + offset;
    int32_t start = 0;
    for (int32_t k = 0; k < count; ++k) {
        if ((gate[k] > 0.0f) == gate_high_) continue;
        // Samples before the edge belong to the old segment, and the edge sample is the first of
        // the new one. With an edge at 20 in a run of 64, the old segment writes 0 to 19 and the
        // new one 20 to 63.
        RunSegments(offset + start, k - start);
        GateChange(gate[k], offset + k);
        start = k;
    }
    RunSegments(offset + start, count - start);
}

void ug_envelope_base::RunSegments(int32_t offset, int32_t count) {
    // Every routine writes at least one sample, except SegmentEnded, which
    // installs a routine that does.
    while (count > 0) {
        // The pointer is read again on each pass, since the routine just called may have replaced
        // it.
        const int32_t n = (this->*segment_routine_)(offset, count);
        offset += n;
        count -= n;
    }
}

// --- Segment routines --------------------------------------------------------------

int32_t ug_envelope_base::IdleSegment(int32_t, int32_t count) {
    // The output block already holds the constant: nothing to do until an
    // event, unless the gate must still be watched sample by sample.
    if (!GateStreaming()) SetRoutine(&ug_envelope_base::IdleRoutine);
    return count;
}

int32_t ug_envelope_base::SegmentEnded(int32_t offset, int32_t) {
    // The change waits for this call rather than happening inside the finished routine, whose last
    // sample may be the block's last. The offset here is then a valid position for reading the
    // gate and inputs.
    NextSegment(offset);
    return 0;
}

int32_t ug_envelope_base::HoldConstant(int32_t offset, int32_t count) {
    const int32_t n = std::clamp(static_countdown, 0, count);
    std::fill(out_ + offset, out_ + offset + n, float(overall_value_ * level_));
    static_countdown -= n;
    if (static_countdown <= 0) {
        segment_routine_ = &ug_envelope_base::IdleSegment;
        // With a streaming gate the driver has to stay installed, or the next edge would be
        // missed.
        if (!GateStreaming()) SetRoutine(&ug_envelope_base::IdleRoutine);
    }
    return n;
}

int32_t ug_envelope_base::HoldModulated(int32_t offset, int32_t count) {
    const float* overall = overall_ + offset;
    float* out = out_ + offset;
    const float level = float(level_);
    for (int32_t k = 0; k < count; ++k) out[k] = level * overall[k];
    return count;
}

int32_t ug_envelope_base::FollowLevel(int32_t offset, int32_t count) {
    const float* in = level_in_ + offset;
    const float* overall = overall_ + offset;
    float* out = out_ + offset;
    for (int32_t k = 0; k < count; ++k) out[k] = in[k] * overall[k];
    // Keeps the last level followed, so that a release starts from there.
    level_ = in[count - 1];
    return count;
}

int32_t ug_envelope_base::Ramp(int32_t offset, int32_t count) {
    const int32_t n = std::min(count, steps_);
    const float* overall = overall_ + offset;
    float* out = out_ + offset;
    double level = level_;
    for (int32_t k = 0; k < n; ++k) {
        level += rate_;
        out[k] = float(level) * overall[k];
    }
    steps_ -= n;
    // The last sample is set from the target itself, removing the rounding and the cut-off
    // fraction of a step.
    if (steps_ == 0) {
        level = target_;
        out[n - 1] = target_ * overall[n - 1];
        segment_routine_ = &ug_envelope_base::SegmentEnded;
    }
    level_ = level;
    return n;
}

int32_t ug_envelope_base::RampPrecomputed(int32_t offset, int32_t count) {
    const int32_t n = std::min(count, steps_);
    float* out = out_ + offset;
    double v = out_value_;
    const double increment = out_increment_;
    for (int32_t k = 0; k < n; ++k) {
        v += increment;
        out[k] = float(v);
    }
    out_value_ = v;
    // The output does not need level_ here, but a gate change in mid-ramp starts the next segment
    // from it.
    level_ += rate_ * double(n);
    steps_ -= n;
    if (steps_ == 0) {
        level_ = target_;
        out[n - 1] = overall_value_ * target_;
        segment_routine_ = &ug_envelope_base::SegmentEnded;
    }
    return n;
}

// Expects a positive step and takes the direction from the target. An overshoot is cut back: from
// 0.95 with step 0.1 toward 1.0 the level becomes 1.0, not 1.05. A level already at the target
// counts as reached.
bool ug_envelope_base::StepToward(double target, double step) {
    if (level_ < target) {
        level_ += step;
        if (level_ < target) return false;
    } else {
        level_ -= step;
        if (level_ > target) return false;
    }
    level_ = target;
    return true;
}

int32_t ug_envelope_base::ChaseRate(int32_t offset, int32_t count) {
    const float* rate = rate_in_ + offset;
    const float* overall = overall_ + offset;
    float* out = out_ + offset;
    for (int32_t k = 0; k < count; ++k) {
        // The rate is converted for every sample, so a streaming rate input bends the line while
        // it runs.
        const bool reached = StepToward(target_, RateFromInput(rate[k]));
        out[k] = float(level_) * overall[k];
        if (reached) {
            segment_routine_ = &ug_envelope_base::SegmentEnded;
            return k + 1;
        }
    }
    return count;
}

int32_t ug_envelope_base::ChaseStream(int32_t offset, int32_t count) {
    const float* level_in = level_in_ + offset;
    const float* rate = rate_in_ + offset;
    const float* overall = overall_ + offset;
    float* out = out_ + offset;
    for (int32_t k = 0; k < count; ++k) {
        // The target may move between samples. The segment ends at the first sample where the
        // level meets or crosses it, and a hold that follows can then track the input directly.
        const bool reached = StepToward(level_in[k], RateFromInput(rate[k]));
        out[k] = float(level_) * overall[k];
        if (reached) {
            segment_routine_ = &ug_envelope_base::SegmentEnded;
            return k + 1;
        }
    }
    return count;
}

}  // namespace tl
