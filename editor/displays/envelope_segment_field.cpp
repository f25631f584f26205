/*
 * Translates between edit-box text and the display's current point. A field holds no value itself:
 * reads come from the display's shape, and writes go through its setters, which apply the limits
 * and notify.
 */
#include "editor/displays/envelope_segment_field.h"

#include <cmath>
#include <cstdio>

#include "dsp/shaping/decimal_text.h"
#include "editor/displays/envelope_display.h"

namespace tl::editor {

std::string EnvelopeSegmentField::name() const {
    switch (kind_) {
        case kCurrentSegment: return "Cur Segment";
        case kSegmentRate: return "Segment Rate";
        case kSegmentLevel: return "Segment Level";
    }
    return {};
}

// With the default shape and point 1 current, the three kinds give "1", "0.3" and "8".
std::string EnvelopeSegmentField::ValueText() const {
    const EnvelopeShape& shape = display_.shape();
    const int32_t i = display_.current();
    if (kind_ == kCurrentSegment) return std::to_string(i);
    if (i < 0 || size_t(i) >= shape.points.size()) return {};
    char text[64];
    const double previous = i == 0 ? 0.0 : shape.points[size_t(i) - 1].time;
    std::snprintf(text, sizeof text, "%g",
                  kind_ == kSegmentRate ? shape.points[size_t(i)].time - previous : shape.points[size_t(i)].level * 10.0);
    return text;
}

void EnvelopeSegmentField::SetFromText(const std::string& text) {
    const char* end;
    const double v = dsp::ReadDecimal(text.c_str(), text.c_str() + text.size(), &end);
    // Only the start of the text has to be a number; what follows it is not checked.
    if (end == text.c_str() || !std::isfinite(v)) return;
    if (kind_ == kCurrentSegment)
        display_.SelectPoint(int32_t(std::clamp(v, -1.0, 1.0e6)));
    else if (kind_ == kSegmentRate)
        display_.SetSegmentTime(v);
    else
        display_.SetSegmentLevel(v * 0.1);
}

}  // namespace tl::editor
