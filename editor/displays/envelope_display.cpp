/*
 * Keeps an editable copy of the control's envelope text, draws it and turns mouse, key, menu and
 * edit-box input into changes of its points. Edits go through MoveCurrent or on_draw_command and
 * end in Store, which writes the text, tells the watchers and hands the shape to a running engine
 * module. A drag changes just the copy until the button is released. The point list must stay
 * non-empty and in time order, since indices, clamps and the text format rely on both.
 */
#include "editor/displays/envelope_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dsp/envelopes/ug_envelope_ms.h"
#include "editor/displays/display_text.h"

namespace tl::editor {

namespace {

// The zoom button: its area and the part of it that takes presses.
constexpr int32_t kZoomWidth = 24;
constexpr int32_t kZoomHeight = 20;
constexpr int32_t kZoomPressHeight = 11;

void DrawZoomButton(Canvas& canvas, int32_t x, int32_t y) {
    const Colour face = Rgb(192, 192, 192), dark = Rgb(64, 64, 64);
    canvas.fill_rect({x, y, x + kZoomWidth, y + kZoomHeight}, face);
    canvas.frame_rect({x, y, x + kZoomWidth, y + kZoomHeight}, dark);
    const int32_t mid = x + kZoomWidth / 2, cy = y + kZoomHeight / 2;
    canvas.line({mid, y + 1}, {mid, y + kZoomHeight - 1}, dark);
    // Left half "+" (zoom in), right half "-" (zoom out).
    canvas.line({x + 3, cy}, {mid - 2, cy}, 0);
    canvas.line({(x + mid) / 2, cy - 4}, {(x + mid) / 2, cy + 5}, 0);
    canvas.line({mid + 3, cy}, {x + kZoomWidth - 2, cy}, 0);
}

}  // namespace

// Each field sits at the index of its Kind, which is what field() relies on, and keeps a reference
// to this display, from which it reads its value.
EnvelopeDisplay::EnvelopeDisplay(doc::CControl& control)
    : control_(control), shape_(EnvelopeShape::Parse(control.ValueTextFor(-1))) {
    for (int32_t kind = 0; kind < 3; ++kind)
        fields_[size_t(kind)] =
            std::make_unique<EnvelopeSegmentField>(*this, control, EnvelopeSegmentField::Kind(kind));
}

// Sends a refresh rather than a value change to the control's windows, so on_module_notify does
// not parse the text again because of it.
void EnvelopeDisplay::Changed() {
    for (auto& field : fields_) field->NotifyWatchers(doc::kNotifyValueChanged, 0);
    control_.notifier().notify(kNotifyDisplayRefresh);
}

void EnvelopeDisplay::SelectPoint(int32_t i) {
    // The upper bound is valid because Parse gives at least one point and deletion refuses the
    // last one.
    current_ = std::clamp(i, 0, int32_t(shape_.points.size()) - 1);
    Changed();
}

void EnvelopeDisplay::SetSegmentTime(double seconds) {
    if (current_ < 0 || size_t(current_) >= shape_.points.size()) return;
    // The first point counts from time 0. With points at 0.1, 0.4 and 1.0 s and the second
    // current, 0.5 seconds moves it to 0.6; 2 seconds would be held at 1.0 by MoveCurrent.
    const double previous = current_ == 0 ? 0.0 : shape_.points[size_t(current_) - 1].time;
    MoveCurrent(previous + seconds, shape_.points[size_t(current_)].level);
    Store();
}

void EnvelopeDisplay::SetSegmentLevel(double level) {
    if (current_ < 0 || size_t(current_) + 1 >= shape_.points.size()) return;
    MoveCurrent(shape_.points[size_t(current_)].time, level);
    Store();
}

// Level 1 is the top edge and -1 the bottom. In a 300 by 100 window showing 3 s, the point (0.4,
// 0.8) lands at x 40, y 10. The clamp keeps far points within int32_t's range: 999 s at the
// smallest span would be about 30 million pixels.
Point EnvelopeDisplay::PixelOf(const EnvelopePoint& point, Point size) const {
    const double x = point.time * size.x / span_;
    const double y = size.y / 2.0 - point.level * size.y / 2.0;
    return {int32_t(std::clamp(x, -1.0e6, 1.0e6)), int32_t(y)};
}

// Where handles overlap, the point with the lowest index wins.
int32_t EnvelopeDisplay::PointAt(Point p, Point size) const {
    for (size_t i = 0; i < shape_.points.size(); ++i) {
        const Point q = PixelOf(shape_.points[i], size);
        if (std::abs(p.x - q.x) <= 3 && std::abs(p.y - q.y) <= 3) return int32_t(i);
    }
    return -1;
}

void EnvelopeDisplay::on_module_notify(CMyOwnerDrawn&, int32_t code, intptr_t) {
    // During a drag the copy is ahead of the control's text, so parsing here would throw the
    // unfinished move away.
    if (code != doc::kNotifyValueChanged || dragging_) return;
    shape_ = EnvelopeShape::Parse(control_.ValueTextFor(-1));
    current_ = std::clamp(current_, 0, int32_t(shape_.points.size()) - 1);
    for (auto& field : fields_) field->NotifyWatchers(doc::kNotifyValueChanged, 0);
}

void EnvelopeDisplay::draw(CMyOwnerDrawn& window, Canvas& canvas, Point size) {
    const int32_t w = size.x, h = size.y, cy = h / 2;
    canvas.fill_rect({0, 0, w, h}, 0);
    canvas.line({0, cy}, {w, cy}, kGridColour);
    canvas.line({w / 2, 0}, {w / 2, h}, kGridColour);
    // Has to come before the tick arithmetic, which divides by values derived from the width.
    if (w <= 0 || h <= 0) return;

    // Time ticks: 0.1 s, 0.01 s when zoomed in past 400 pixels a second; at
    // most one tick a pixel, so a wide span does not draw thousands.
    const double pixels_per_second = w / span_;
    // At 300 pixels for 3 s the step stays 0.1 s, or 10 pixels. At 1000 s it grows to 10 s, or 3
    // pixels.
    double step = pixels_per_second > 400.0 ? 0.01 : 0.1;
    while (span_ / step > w) step *= 10.0;
    const char* format = step < 0.1 ? "%2.2f" : "%2.1f";
    // Spaces the labels roughly 50 pixels apart, in multiples of five ticks: 10-pixel ticks give k
    // = 1 and a label every 50 pixels, 3-pixel ticks give k = 3 and one every 45.
    const int32_t k = std::max(1, (int32_t(50.0 / (step * pixels_per_second)) + 3) / 5);
    for (int32_t n = 0;; ++n) {
        const double t = n * step;
        const int32_t x = int32_t(t * pixels_per_second);
        if (x >= w) break;
        const int32_t half = n % 10 == 0 ? 4 : 2;
        canvas.line({x, cy - half}, {x, cy + half + 1}, kGridColour);
        if (n % (5 * k) == 0) {
            char label[32];
            std::snprintf(label, sizeof label, format, t);
            DrawTtyText(window, canvas, x + 2, cy + 4, label);
        }
    }
    const int32_t half_char = TtyCharHeight(window) / 2;
    for (int32_t v : {-10, -5, 0, 5, 10}) {
        char label[16];
        std::snprintf(label, sizeof label, "%2.1f", double(v));
        // Labels are centred on their level, ten times the stored one, but the top and bottom ones
        // are pushed inwards to stay in the window.
        const int32_t y = std::clamp(cy - v * h / 20 - half_char, 0, std::max(0, h - 2 * half_char));
        DrawTtyText(window, canvas, w / 2 + 4, y, label);
    }

    // The curve starts at time 0, level 0, and the line leading to the current point is the
    // highlighted one.
    Point from = {0, cy};
    for (size_t i = 0; i < shape_.points.size(); ++i) {
        const Point to = PixelOf(shape_.points[i], size);
        canvas.line(from, to, int32_t(i) == current_ ? kCurrentColour : kCurveColour);
        from = to;
    }
    canvas.set_pixel(from.x, from.y, shape_.points.size() == size_t(current_ + 1) ? kCurrentColour : kCurveColour);
    for (size_t i = 0; i < shape_.points.size(); ++i) {
        const Point q = PixelOf(shape_.points[i], size);
        canvas.frame_rect({q.x - 3, q.y - 3, q.x + 3, q.y + 3}, int32_t(i) == current_ ? kCurrentColour : kCurveColour);
        if (int32_t(i) == shape_.sustain) {
            // The sustain mark is a second box 8 pixels above the handle, or below it when it
            // would cross the top edge: a handle at y 10 has its mark at 18.
            const int32_t sy = q.y - 8 - 3 >= 0 ? q.y - 8 : q.y + 8;
            canvas.frame_rect({q.x - 3, sy - 3, q.x + 3, sy + 3}, kCurveColour);
        }
    }
    DrawZoomButton(canvas, w - 25, 1);
}

void EnvelopeDisplay::MoveCurrent(double time, double level) {
    if (current_ < 0 || size_t(current_) >= shape_.points.size()) return;
    const size_t i = size_t(current_);
    const double lo = i == 0 ? 0.0 : shape_.points[i - 1].time;
    // Neighbours may share a time but not swap places. The std::max below keeps the clamp's bounds
    // in order when parsed text has times past kLastPointLimit, such as 1200 and 1300.
    const double hi = i + 1 == shape_.points.size() ? kLastPointLimit : shape_.points[i + 1].time;
    shape_.points[i] = {std::clamp(time, lo, std::max(lo, hi)), std::clamp(level, -1.0, 1.0)};
}

// The control gets the text before the engine does, and both get the same string, so a later
// rebuild of the engine starts from the shape that is playing. With no open window or no running
// envelope module, the control's text alone is updated.
void EnvelopeDisplay::Store() {
    const std::string text = shape_.Text();
    control_.SetValueFor(-1, text);
    Changed();
    // A running envelope plays the new shape at once, also mid-note.
    EngineLink* link = window_ != nullptr ? window_->get_engine_link() : nullptr;
    auto* envelope = link != nullptr ? dynamic_cast<ug_envelope_ms*>(link->EngineModule(control_)) : nullptr;
    // The engine is notified only after Publish has accepted the segments.
    if (envelope != nullptr &&
        envelope->live_segments().Publish(control_.CurrentIndex(), dsp::SegmentsFromPointsText(text)))
        link->NotifyEngine(control_, ug_envelope_ms::kNotifyLiveSegments, 0);
}

void EnvelopeDisplay::on_draw_mouse_down(CMyOwnerDrawn& window, uint32_t, Point p) {
    const Point size = window.size();
    // Handles are tested first, so a point lying under the zoom button can still be grabbed.
    if (const int32_t hit = PointAt(p, size); hit >= 0) {
        current_ = hit;
        dragging_ = true;
        Changed();
        return;
    }
    if (p.y < kZoomPressHeight && p.x >= size.x - kZoomWidth) {
        const bool zoom_out = p.x >= size.x - kZoomWidth / 2;
        // The factors are near reciprocals, so one step out and one in returns to almost the same
        // span: 3.0, 3.3, 3.0. The span is a matter of view and is not stored.
        span_ = std::clamp(span_ * (zoom_out ? 1.1 : 0.9090909), kMinSpan, kMaxSpan);
        window.repaint();
    }
}

void EnvelopeDisplay::on_draw_mouse_move(CMyOwnerDrawn& window, uint32_t, Point p) {
    if (!dragging_) return;
    const Point size = window.size();
    if (size.x <= 0 || size.y <= 0) return;
    // Inverse of PixelOf: in a 300 by 100 window showing 3 s, x 150 and y 25 give 1.5 s and level
    // 0.5. MoveCurrent holds positions outside the window to the allowed range.
    MoveCurrent(p.x * span_ / size.x, (size.y / 2.0 - p.y) / (size.y / 2.0));
    window.repaint();
}

void EnvelopeDisplay::on_draw_mouse_up(CMyOwnerDrawn& window, uint32_t, Point) {
    if (!dragging_) return;
    // Cleared before Store, because on_module_notify ignores value changes while it is set.
    dragging_ = false;
    Store();
    window.repaint();
}

void EnvelopeDisplay::on_draw_key_down(CMyOwnerDrawn& window, int32_t key, int32_t repeat, uint32_t flags) {
    // Keeps the key within the 256 bits of keys_down_.
    if (key < 0 || key > 255) return;
    if (repeat > 1 || keys_down_[size_t(key)]) return;  // auto-repeat
    keys_down_[size_t(key)] = true;
    const int32_t count = int32_t(shape_.points.size());
    if (key == kKeyTab) {
        const bool back = (flags & (kKeyShift | kKeyControl)) != 0;
        // Going back adds count - 1 so that the remainder is not taken of a negative number: with
        // three points, 0 goes to 2.
        current_ = (current_ + (back ? count - 1 : 1)) % count;
        Changed();
        return;
    }
    const Point size = window.size();
    if (size.x <= 0 || size.y <= 0 || current_ < 0 || current_ >= count) return;
    const EnvelopePoint p = shape_.points[size_t(current_)];
    // One press moves the point by one pixel: 0.01 s and 0.02 of level in a 300 by 100 window
    // showing 3 s.
    const double dt = span_ / size.x, dl = 2.0 / size.y;
    if (key == kKeyLeft)
        MoveCurrent(p.time - dt, p.level);
    else if (key == kKeyRight)
        MoveCurrent(p.time + dt, p.level);
    else if (key == kKeyUp)
        MoveCurrent(p.time, p.level + dl);
    else if (key == kKeyDown)
        MoveCurrent(p.time, p.level - dl);
    else
        return;
    Store();
    window.repaint();
}

void EnvelopeDisplay::on_draw_key_up(CMyOwnerDrawn&, int32_t key, int32_t, uint32_t) {
    if (key >= 0 && key <= 255) keys_down_[size_t(key)] = false;
}

void EnvelopeDisplay::add_draw_menu_items(CMyOwnerDrawn& window, std::vector<MenuEntry>& menu, Point p) {
    const int32_t hit = PointAt(p, window.size());
    if (hit < 0) return;
    if (size_t(hit) + 1 < shape_.points.size()) menu.push_back({kDeleteSegment, "Del Segment"});
    // Parse refuses more than kMaxPoints points, so a longer stored text would read back as the
    // default shape.
    if (shape_.points.size() < EnvelopeShape::kMaxPoints) menu.push_back({kInsertSegment, "Ins Segment"});
    menu.push_back({kSustainSegment, hit == shape_.sustain ? "Sustain Seg (on)" : "Sustain Seg"});
}

bool EnvelopeDisplay::on_draw_command(CMyOwnerDrawn& window, int32_t id, Point p) {
    // False leaves foreign commands to the caller; the display's own are answered with true even
    // when they change nothing.
    if (id != kDeleteSegment && id != kInsertSegment && id != kSustainSegment) return false;
    const int32_t hit = PointAt(p, window.size());
    if (hit < 0) return true;
    auto& points = shape_.points;
    if (id == kDeleteSegment) {
        if (size_t(hit) + 1 >= points.size()) return true;
        points.erase(points.begin() + hit);
        // The sustain index follows its point: deleting the point itself clears the mark, deleting
        // an earlier one moves the index down.
        if (shape_.sustain == hit)
            shape_.sustain = -1;
        else if (shape_.sustain > hit)
            --shape_.sustain;
        current_ = std::min(current_, int32_t(points.size()) - 1);
    } else if (id == kInsertSegment) {
        if (points.size() >= EnvelopeShape::kMaxPoints) return true;
        const EnvelopePoint before = hit == 0 ? EnvelopePoint{} : points[size_t(hit) - 1];
        const EnvelopePoint& after = points[size_t(hit)];
        // The midpoint is worked out before the vector changes, while the reference to the next
        // point is still valid. Inserting at the second default point puts (0.25, 0.9) between
        // (0.1, 1.0) and (0.4, 0.8), and the clicked point moves up one index.
        points.insert(points.begin() + hit,
                      {(before.time + after.time) / 2.0, (before.level + after.level) / 2.0});
        if (shape_.sustain >= hit) ++shape_.sustain;
        current_ = hit;
    } else {
        shape_.sustain = shape_.sustain == hit ? -1 : hit;
    }
    Store();
    window.repaint();
    return true;
}

}  // namespace tl::editor
