// The three values under the envelope editor's graph, as parameters the
// panel's edit boxes bind to: "Cur Segment" (the current point's index),
// "Segment Rate" (the time from the previous point to the current one;
// setting it moves the point) and "Segment Level" (the current point's
// level × 10; the last point's level cannot be set).
//
// Threads: the user-interface thread.
#pragma once

#include <string>

#include "document/model/generic_parameter.h"

namespace tl::editor {

class EnvelopeDisplay;

class EnvelopeSegmentField final : public doc::generic_parameter {
public:
    enum Kind { kCurrentSegment, kSegmentRate, kSegmentLevel };

    EnvelopeSegmentField(EnvelopeDisplay& display, doc::CDocOb& owner, Kind kind)
        : display_(display), owner_(owner), kind_(kind) {}

    doc::CDocOb* owner() const override { return &owner_; }
    int32_t datatype() const override { return kind_ == kCurrentSegment ? 6 : 3; }
    std::string name() const override;
    std::string ValueText() const override;
    // Text that does not read as a number is ignored.
    void SetFromText(const std::string& text) override;

private:
    EnvelopeDisplay& display_;
    doc::CDocOb& owner_;
    Kind kind_;
};

}  // namespace tl::editor
