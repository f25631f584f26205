// Segment tables of the graphically edited envelope: the points the editor
// stores as text become one table entry each (end level, rate, kind), in the
// form the "Multistage Env" module plays.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tl::dsp {

enum : int32_t {
    kSegmentOrdinary = 0,
    kSegmentSustain = 1,  // held while the gate is high
    kSegmentEnd = 2,      // the envelope stops here
};

struct EnvelopeSegment {
    float level = 0.0f;  // end level, 1.0 = 10 V
    float rate = 0.0f;   // level units per second
    int32_t kind = kSegmentOrdinary;
};

using EnvelopeSegments = std::vector<EnvelopeSegment>;

// The points an empty editor text stands for.
inline constexpr std::string_view kDefaultEnvelopePoints = "(0.1,1.0)S(0.4,0.8)(1.0,0.0)";

// Table for a points text: "(time,level)" per point in time order (seconds,
// levels -1 to 1), "S" directly before the sustain point. Each point's rate
// covers the change from the previous point (the first starts at time 0,
// level 0); the last point is the end unless it is the sustain point, and a
// closing entry (0, 10, end) follows. Reading stops at the first malformed
// point; a text without points gives the default points' table.
EnvelopeSegments SegmentsFromPointsText(std::string_view text);

// Where a table sustains and ends. The end is the first end entry, or the
// last entry when there is none, so playing never runs past the table; with
// no sustain entry the envelope sustains at its end. An empty table has its
// end at -1.
struct SegmentLayout {
    int32_t sustain = -1;
    int32_t end = -1;
};
SegmentLayout LayoutOf(const EnvelopeSegments& segments);

}  // namespace tl::dsp
