// The rotary switch of a list-entry module: a "switch_rotary" knob whose
// pointer stops at one angle per entry, and (with text) one label per entry
// around it, each joined to its angle by a leader line.
//
// The geometry is a pure function of the number of entries and the label
// font's size, so that it can be checked apart from any drawing. Angles are
// radians, 0 pointing right, positive clockwise on screen; y grows
// downwards, 0 at the knob's centre.
//
// Threads: the user-interface thread.
#pragma once

#include <cstdint>

#include "document/model/control.h"
#include "editor/visual/groups.h"

namespace tl::editor {

struct RotarySwitchGeometry {
    int32_t entries = 1;    // n
    int32_t per_side = 1;   // m
    bool two_sides = false; // labels left and right of the knob
    double spacing = 0;     // a: between label rows
    double radius = 35;     // r: where the leader lines end
    double start = 0;       // angle of entry 0
    double step = 0;        // angle between neighbouring entries

    double Angle(int32_t k) const { return start + k * step; }
    // The knob's full-turn frames show entry k at Angle(k).
    double WrapOffset() const;
    double WrapScale() const;
};

inline constexpr double kRotarySwitchRadius = 35;

RotarySwitchGeometry LayOutRotarySwitch(int32_t entries, int32_t font_size);

// Where the label of entry k goes, around the knob's centre.
struct RotaryLabelPlace {
    double row;         // y of the label's middle
    double reach;       // x where the label starts (right side), ends (left side) or is centred (0)
    bool bends;         // the leader line turns along the label's row
};
RotaryLabelPlace PlaceRotaryLabel(const RotarySwitchGeometry& geometry, int32_t k);

// Adds the switch to the next row of the group: the knob alone, or with
// labels and leader lines in a free group (with_labels).
void AddRotarySwitch(doc::Ctl_Combo& combo, CGroup& group, bool with_labels);

}  // namespace tl::editor
