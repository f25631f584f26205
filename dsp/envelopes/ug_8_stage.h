// "8 Stage Env": eight segments, each with its own rate and end level; one of
// them may hold while the gate is high ("Sus Seg") and the envelope stops at
// "End Seg".
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "dsp/envelopes/ug_envelope.h"

namespace tl {

class ug_8_stage : public ug_envelope {
public:
    // Construction.
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_8_stage>(); }
    ug_8_stage();
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_8_stage"; }
    void ListInterface(InterfaceList& list) override;

    static constexpr int32_t kGate = 0;
    static constexpr int32_t RatePlug(int32_t segment) { return 1 + 2 * segment; }
    static constexpr int32_t LevelPlug(int32_t segment) { return 2 + 2 * segment; }
    static constexpr int32_t kOverallLevel = 17;
    static constexpr int32_t kSignalOut = 18;
    static constexpr int32_t kSusSeg = 19;
    static constexpr int32_t kEndSeg = 20;
    // "Sus Seg" value that no segment reaches.
    static constexpr int16_t kNoSustain = 10;

protected:
    void PrepareSegments() override;
    // Audio thread.
    void InputChanged(const UPlug* plug, int32_t buffer_offset) override;

private:
    // Segment indices from the two list plugs; values outside the segments
    // (a damaged document) end at the last segment and hold nowhere.
    void ApplySegmentChoice();

    int16_t sus_seg_ = 2;
    int16_t end_seg_ = 4;
};

}  // namespace tl
