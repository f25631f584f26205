/*
 * Describes the plugs of an eight-segment envelope and maps them onto the segment slots and
 * indices the base classes play. The two list plugs only choose indices, so their changes are
 * handled here, while rate and level changes go on to ug_envelope.
 */
#include "dsp/envelopes/ug_8_stage.h"

#include <algorithm>
#include <string>

namespace tl {

// The member defaults give sustain segment 2 and end segment 4; starting at the end index means
// the object begins at rest.
ug_8_stage::ug_8_stage() {
    ApplySegmentChoice();
    current_segment_ = end_segment_;
}

void ug_8_stage::ListInterface(InterfaceList& list) {
    static const char* const kRateDefaults[kMaxSegments] = {"2", "5", "6", "3", "6", "6", "6", "6"};
    static const char* const kLevelDefaults[kMaxSegments] = {"10", "6", "8", "2", "0", "0", "0", "0"};
    list.Add(kGate, AudioPlug(nullptr, DR_IN, "Gate", "1", "", IO_AUTO_AUDIO_IN,
                             "Triggers the Attack phase when greater then 0 V "));
    for (int32_t i = 0; i < kMaxSegments; ++i) {
        list.Add(RatePlug(i), AudioPlug(nullptr, DR_IN, "Rate " + std::to_string(i), kRateDefaults[i], "",
                                 IO_AUTO_AUDIO_IN, "Segment rate ( 0 - fastest, 10 - slowest )"));
        list.Add(LevelPlug(i), AudioPlug(nullptr, DR_IN, "Level " + std::to_string(i), kLevelDefaults[i], "",
                                 IO_AUTO_AUDIO_IN, "End level    (0 - 10V)"));
    }
    list.Add(kOverallLevel, AudioPlug(nullptr, DR_IN, "Overall Level", "10", "", IO_AUTO_AUDIO_IN,
                             "Controls the overall output level.  Handy for adding Velocity sensitivity"));
    list.Add(kSignalOut, AudioPlug(nullptr, DR_OUT, "Signal Out", "0"));
    list.Add(kSusSeg, ValuePlug(&sus_seg_, DR_IN, DT_ENUM, "Sus Seg", "2", "None=10,0=0,1,2,3,4,5,6,7", 0,
                             "Which segment to 'hold' at until key is released"));
    list.Add(kEndSeg, ValuePlug(&end_seg_, DR_IN, DT_ENUM, "End Seg", "4", "range 0,7", 0,
                             "Which segment to stop at, subsequent segments are ignored."));
}

void ug_8_stage::PrepareSegments() {
    // Rate and level plugs alternate: segment 0 uses plugs 1 and 2, segment 7 uses 15 and 16, just
    // below kOverallLevel.
    for (int32_t i = 0; i < kMaxSegments; ++i) BindSegment(i, RatePlug(i), LevelPlug(i), 0.0f);
    // Must come before Open asks for the opening segment, which is end_segment_.
    ApplySegmentChoice();
}

void ug_8_stage::InputChanged(const UPlug* plug, int32_t offset) {
    if (plug == GetPlug(kSusSeg) || plug == GetPlug(kEndSeg)) {
        // Only the indices change here; the segment under way is not restarted.
        ApplySegmentChoice();
        return;
    }
    ug_envelope::InputChanged(plug, offset);
}

void ug_8_stage::ApplySegmentChoice() {
    // An end of 12 becomes 7 and -3 becomes 0. A sustain of 9 becomes 10, an index no segment has,
    // so nothing holds.
    end_segment_ = std::clamp<int32_t>(end_seg_, 0, kMaxSegments - 1);
    sustain_segment_ = sus_seg_ >= 0 && sus_seg_ < kMaxSegments ? sus_seg_ : kNoSustain;
}

}  // namespace tl
