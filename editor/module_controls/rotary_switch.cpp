/*
 * Lays out a rotary switch: a knob, a label per entry around it and a leader line from the knob to
 * each label. LayOutRotarySwitch first fixes the spacing, radius and angles from the entry count
 * and font size; PlaceRotaryLabel and LeaderPoints then derive the position of single entries from
 * that geometry. AddRotarySwitch feeds the same geometry to the knob as its wrap, so the pointer
 * and the labels agree. Coordinates have the knob's centre as origin, with y downwards.
 */
#include "editor/module_controls/rotary_switch.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "editor/controls/bitmap_control.h"
#include "editor/module_controls/leader_line.h"
#include "editor/module_controls/shown_entries.h"
#include "editor/skin/skin.h"
#include "editor/view/text_label.h"
#include "registry/enum_list.h"

namespace tl::editor {

namespace {
constexpr double kTwoPi = 2 * std::numbers::pi;
// Labels keep this distance from where their leader line ends.
constexpr int32_t kRotaryLabelGap = 4;
// A leader line that would miss its label's row by more than this bends.
constexpr double kRotaryBendTolerance = 0.8;
}  // namespace

double RotarySwitchGeometry::WrapOffset() const { return start / kTwoPi; }

// The sweep from first to last entry as a fraction of a full turn. Eight entries on two sides have
// a step of a quarter of pi, so the scale is 7/8 and the offset -3/16.
double RotarySwitchGeometry::WrapScale() const { return step * (entries - 1) / kTwoPi; }

RotarySwitchGeometry LayOutRotarySwitch(int32_t entries, int32_t font_size) {
    RotarySwitchGeometry g;
    const int32_t n = std::max(entries, 1);
    g.entries = n;
    double a = std::max(font_size, 1);
    // Half the height of the label column, measured between the centres of its outer rows; a is
    // the row spacing.
    double h = a * (n - 1) / 2;
    double r = kRotarySwitchRadius;
    int32_t m = n;
    // A column taller than the circle is split into a right and a left one. If half the entries
    // still come too close to the circle's edge, the radius is set to half a spacing beyond the
    // outer rows.
    if (h > r) {
        g.two_sides = true;
        m = n / 2;
        h = (m - 1) * a / 2;
        if (h > r - a) r = h + a / 2;
    }
    // Spreads the rows when there is room: with a radius of 30, 3 rows and a font size of 12, the
    // spacing becomes 20 and h becomes 20.
    if (2 * r / m > a) {
        a = 2 * r / m;
        h = a * (m - 1) / 2;
    }
    g.per_side = m;
    g.spacing = a;
    g.radius = r;
    if (g.two_sides) {
        // An even count shares the full circle equally. An odd one leaves an entry over, so the
        // half circle is divided by m + 1: nine entries get m = 4 and 36 degree steps from -54,
        // which puts the fifth at 90 degrees, straight down between the columns.
        g.step = n == 2 * m ? std::numbers::pi / m : std::numbers::pi / (m + 1);
        g.start = -g.step * (m - 1) / 2;
    } else if (m > 1) {
        // Picks the angle at which the circle meets the outer rows, so the first and last leader
        // lines run straight to their labels. The std::min keeps rounding from pushing the
        // argument out of the range of asin.
        const double half = std::asin(std::min(h / r, 1.0));
        g.start = -half;
        g.step = 2 * half / (m - 1);
    }
    return g;
}

RotaryLabelPlace PlaceRotaryLabel(const RotarySwitchGeometry& g, int32_t k) {
    const double m = g.per_side, n = g.entries;
    const bool second = g.two_sides && k >= g.per_side;
    RotaryLabelPlace place;
    // The first column runs downwards and the second upwards, following the pointer round. With
    // eight entries, k = 3 and k = 4 both lie 1.5 spacings below the centre, on opposite sides.
    place.row = second ? g.spacing * (n - k - 1 - (m - 1) / 2) : g.spacing * (k - (m - 1) / 2);
    // Half the width of the circle at that row: radius 30 and row 20 give about 22.4. A row
    // outside the circle gets 0, which later centres the label on the knob's axis.
    place.reach = std::abs(place.row) < g.radius ? std::sqrt(g.radius * g.radius - place.row * place.row) : 0.0;
    if (second) place.reach = -place.reach;
    place.bends = std::abs(g.radius * std::sin(g.Angle(k)) - place.row) > kRotaryBendTolerance;
    return place;
}

namespace {

Point RoundedPoint(double x, double y) { return {int32_t(std::lround(x)), int32_t(std::lround(y))}; }

// The leader line of one entry: from the knob's edge along the angle to the
// radius, or (bending) to the label's row and along it.
std::vector<Point> LeaderPoints(const RotarySwitchGeometry& g, const RotaryLabelPlace& place, double angle,
                                double inner) {
    const double c = std::cos(angle), s = std::sin(angle);
    std::vector<Point> points{RoundedPoint(inner * c, inner * s)};
    if (!place.bends || place.reach == 0.0) {
        points.push_back(RoundedPoint(g.radius * c, g.radius * s));
        return points;
    }
    // Along the angle until the row is reached (not beyond the radius),
    // then across to where the label begins.
    double along = std::abs(s) > 1e-9 ? place.row / s : g.radius;
    // If the row lies on the other side of the centre from the angle, the quotient is negative;
    // the clamp then makes the line bend right at its inner end.
    along = std::clamp(along, inner, g.radius);
    points.push_back(RoundedPoint(along * c, along * s));
    points.push_back(RoundedPoint(place.reach, place.row));
    return points;
}

}  // namespace

void AddRotarySwitch(doc::Ctl_Combo& combo, CGroup& group, bool with_labels) {
    const std::string list = combo.EnumList();
    const EnumRange range = GetEnumRange(list);
    // A reversed range (a bad text) is one entry; a huge one is cut to the
    // entries a frame can show, spread over the whole range.
    const int64_t span = std::max<int64_t>(int64_t(range.max) - range.min, 0);
    const int32_t n = int32_t(std::min<int64_t>(span + 1, kMaxShownEntries));
    const doc::SkinFontInfo& font = get_font_info(group.get_skin(), "switch_label");
    const RotarySwitchGeometry g = LayOutRotarySwitch(n, font.size);

    auto* knob = new CMyBmpCtrl("switch_rotary", std::make_unique<control_mapper_bmc_enum>(&combo, 3));
    knob->set_wrap(float(g.WrapOffset()), float(g.WrapScale()));
    knob->set_tab_index(1);
    knob->set_flags(kOwnedByParent);
    if (!with_labels) {
        knob->set_flags(kCentreInCell);
        group.add_item(knob, group.next_row(), 0);
        return;
    }
    auto* free = new GroupLoose();
    free->set_flags(kOwnedByParent | kCentreInCell);
    group.add_item(free, group.next_row(), 0);
    free->add_child(knob, false);
    const Point size = knob->get_min_size();
    knob->set_rect({-size.x / 2, -size.y / 2, size.x - size.x / 2, size.y - size.y / 2});
    for (int32_t k = 0; k < n; ++k) {
        const double angle = g.Angle(k);
        const RotaryLabelPlace place = PlaceRotaryLabel(g, k);
        // Spreads the entries over the range with rounding. When each value has its own entry this
        // is simply min + k; a span of 10 over 5 entries would give offsets 0, 3, 5, 8 and 10, so
        // both ends are always reached. The test for n == 1 avoids a division by zero.
        const int64_t value = n == 1 ? range.min : range.min + (span * k + (n - 1) / 2) / (n - 1);
        auto* label = new CMyTextLabel(GetEnumText(list, int32_t(value)), "switch_label", CMyTextLabel::kTransparent);
        label->set_flags(kOwnedByParent);
        free->add_child(label, false);
        const Point m = label->get_min_size();
        const int32_t reach = int32_t(std::lround(place.reach));
        // Labels on the right begin a gap beyond the line's end, those on the left finish a gap
        // before it: reach -22 and width 30 give left = -56 and a right edge at -26.
        const int32_t left = reach > 0 ? reach + kRotaryLabelGap : reach < 0 ? reach - kRotaryLabelGap - m.x : -m.x / 2;
        const int32_t top = int32_t(std::lround(place.row - m.y / 2.0));
        label->set_rect({left, top, left + m.x, top + m.y});
        free->add_child(new LeaderLine(LeaderPoints(g, place, angle, 0.4 * size.x), font.colour), false);
    }
    // Comes last, once the children have their rectangles; up to here these lie around the knob's
    // centre, partly at negative coordinates.
    free->normalise();
}

}  // namespace tl::editor
