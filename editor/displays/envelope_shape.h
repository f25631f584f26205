// The points of the envelope editor (Ctl_Env_Edit) and the control's text:
// "(time,level)" per point in time order with an "S" before the sustain
// point. The engine makes its segment table from the same text
// (dsp::SegmentsFromPointsText).
//
// Threads: any (plain values).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tl::editor {

struct EnvelopePoint {
    double time = 0.0;   // seconds from the start
    double level = 0.0;  // -1 to 1
};

class EnvelopeShape {
public:
    static constexpr size_t kMaxPoints = 64;
    static constexpr std::string_view kDefaultText = "(0.1,1.0)S(0.4,0.8)(1.0,0.0)";

    // The shape of a control's text. Blanks between items are allowed; an
    // empty or malformed text (times out of order, numbers that are not
    // finite, more than kMaxPoints points, anything else) gives the
    // default. Levels are held to -1 to 1.
    static EnvelopeShape Parse(std::string_view text);

    // "(%f,%f)" per point, "S" before the sustain point.
    std::string Text() const;

    std::vector<EnvelopePoint> points;
    int32_t sustain = -1;  // index of the sustain point, -1 for none
};

}  // namespace tl::editor
