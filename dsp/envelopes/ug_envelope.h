// Envelope whose segments take their rates and end levels from input plugs
// (the base of "ADSR" and "8 Stage Env"). A segment's rate input sets how
// fast it moves; its level input, when it has one, sets where it goes, and
// either may stream, in which case the segment follows it sample by sample.
#pragma once

#include <array>
#include <cstdint>

#include "dsp/envelopes/ug_envelope_base.h"

namespace tl {

class ug_envelope : public ug_envelope_base {
public:
    static constexpr int32_t kMaxSegments = 8;

protected:
    // Construction (PrepareSegments): segment i moves at the rate of plug
    // rate_plug toward the value of plug level_plug, or toward
    // default_level when level_plug is -1.
    void BindSegment(int32_t segment, int32_t rate_plug, int32_t level_plug, float default_level);

    // Audio thread.
    void StartSegment(int32_t buffer_offset) override;
    void InputChanged(const UPlug* plug, int32_t buffer_offset) override;

private:
    struct Segment {
        const UPlug* rate = nullptr;
        const UPlug* level = nullptr;  // null: default_level
        const float* rate_in = nullptr;
        const float* level_in = nullptr;
        float default_level = 0.0f;
    };

    std::array<Segment, kMaxSegments> segments_{};
};

}  // namespace tl
