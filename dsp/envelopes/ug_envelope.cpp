/*
 * Chooses how a segment is played from the status of its inputs. BindSegment stores the plugs and
 * buffers while the module opens, StartSegment picks one of the base class's starters, and
 * InputChanged makes that choice again when an input of the current segment changes.
 */
#include "dsp/envelopes/ug_envelope.h"

#include <stdexcept>
#include <string>

namespace tl {

void ug_envelope::BindSegment(int32_t segment, int32_t rate_plug, int32_t level_plug, float default_level) {
    // at() throws for a segment outside 0 to 7. With the rate check below, StartSegment can use
    // the rate plug of a bound segment without a null test.
    Segment& s = segments_.at(size_t(segment));
    s.rate = GetPlug(rate_plug);
    if (!s.rate) throw std::logic_error(std::string(ClassName()) + ": a segment needs a rate plug");
    s.rate_in = SampleBuffer(s.rate);
    s.level = level_plug >= 0 ? GetPlug(level_plug) : nullptr;
    s.level_in = s.level ? SampleBuffer(s.level) : nullptr;
    s.default_level = default_level;
}

void ug_envelope::StartSegment(int32_t offset) {
    const Segment& s = segments_[size_t(current_segment_)];
    const bool level_streaming = s.level && s.level->status == ST_RUN;
    const bool rate_streaming = s.rate->status == ST_RUN;
    const bool overall_streaming = OverallStreaming();
    const float target = s.level ? s.level_in[offset] : s.default_level;

    if (!moving_) {
        if (level_streaming) {
            BeginFollowLevel(s.level_in, offset);
        } else if (overall_streaming && current_segment_ == sustain_segment_) {
            BeginHoldModulated(offset);
        } else {
            // A held level takes the input's present value at once, without a ramp.
            level_ = target;
            BeginHoldConstant(offset);
        }
    } else if (fast_release_) {
        // The step is a fixed share of the present level, so the fade takes about as long from 1.0
        // as from 0.1.
        BeginRamp(0.0f, float(level_) * kFastReleaseFraction, overall_streaming, offset);
    } else if (level_streaming) {
        BeginChaseStream(s.level_in, s.rate_in, offset);
    } else if (rate_streaming) {
        BeginChaseRate(target, s.rate_in, offset);
    } else {
        BeginRamp(target, RateFromInput(s.rate_in[offset]), overall_streaming, offset);
    }
}

void ug_envelope::InputChanged(const UPlug* plug, int32_t offset) {
    const Segment& s = segments_[size_t(current_segment_)];
    if (plug != overall_plug() && plug != s.rate && plug != s.level) return;
    // At rest in the end segment, moving_ is false and the index is not below end_segment_, so
    // input changes start nothing.
    if (moving_ || current_segment_ < end_segment_) StartSegment(offset);
}

}  // namespace tl
