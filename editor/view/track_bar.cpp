/*
 * Maps a parameter's normalised value to a thumb position and back. Mouse and keys both end in
 * move_to, which limits the position, repaints and writes the parameter; changes made elsewhere
 * come in through on_value_changed, which only moves the thumb. ThumbCentre and PositionAt convert
 * between positions and pixels and must stay inverse to each other.
 */
#include "editor/view/track_bar.h"

#include <algorithm>
#include <cmath>

#include "editor/view/widget_style.h"

namespace tl::editor {

namespace {

constexpr int32_t kKeyPageUp = 33;
constexpr int32_t kKeyPageDown = 34;

}  // namespace

CMySliderCtrl::CMySliderCtrl(doc::generic_parameter* parameter) {
    flags_ |= kFocusable;
    set_parameter(parameter);
}

void CMySliderCtrl::on_value_changed() {
    const doc::generic_parameter* p = parameter();
    if (p == nullptr) return;
    // A value of 0.254 gives 74.6, so position 75. The parameter is not written back, so it keeps
    // its finer value.
    const double v = std::clamp(double(p->GetNormalised()), 0.0, 1.0);
    const int32_t position = int32_t(std::lround(100.0 - 100.0 * v));
    if (position == position_) return;
    position_ = position;
    invalidate(get_client_rect());
}

void CMySliderCtrl::move_to(int32_t position) {
    position = std::clamp(position, 0, 100);
    if (position == position_) return;
    // Stored before the parameter is set, so that a notification coming back from it finds the
    // position unchanged and stops there.
    position_ = position;
    invalidate(get_client_rect());
    if (doc::generic_parameter* p = parameter()) p->SetNormalised(float(100 - position) / 100.f);
}

// The thumb's centre runs from half a thumb below the top to half a thumb
// above the bottom.
int32_t CMySliderCtrl::ThumbCentre() const {
    const int32_t travel = std::max(get_client_rect().height() - kThumbHeight, 0);
    // Adding 50 rounds to the nearest pixel: at height 90 the travel is 80, and position 32 gives
    // 5 + 2610 / 100 = 31.
    return kThumbHeight / 2 + (travel * position_ + 50) / 100;
}

int32_t CMySliderCtrl::PositionAt(int32_t y) const {
    const int32_t travel = get_client_rect().height() - kThumbHeight;
    // With no room to travel the thumb stays put, which also avoids dividing by zero. Otherwise
    // the result may lie outside 0 to 100, as a drag past the ends does, and move_to limits it.
    if (travel <= 0) return position_;
    return int32_t(std::lround(100.0 * double(y - kThumbHeight / 2) / travel));
}

void CMySliderCtrl::handle_mouse_down(uint32_t flags, Point p) {
    capture_mouse();
    set_focus();
    move_to(PositionAt(p.y));
}

void CMySliderCtrl::handle_mouse_move(uint32_t flags, Point p) {
    if (capturing() == this) move_to(PositionAt(p.y));
}

void CMySliderCtrl::handle_key_down(int32_t key, int32_t repeat, uint32_t flags) {
    CPaintObject::handle_key_down(key, repeat, flags);
    switch (key) {
        // A smaller position is nearer the top, so Up and Left raise the value by 0.01.
        case kKeyUp: case kKeyLeft: move_to(position_ - 1); break;
        case kKeyDown: case kKeyRight: move_to(position_ + 1); break;
        case kKeyPageUp: move_to(position_ - 10); break;
        case kKeyPageDown: move_to(position_ + 10); break;
        default: break;
    }
}

void CMySliderCtrl::draw_self(Canvas& canvas) {
    const Rect client = get_client_rect();
    const int32_t travel = std::max(client.height() - kThumbHeight, 0);
    // Shifted left to leave room for the ticks: at width 26 the centre is 10, the thumb spans 2 to
    // 18 and the ticks start at 20.
    const int32_t cx = client.width() / 2 - 3;
    // The channel, sunk.
    canvas.fill_rect({cx - 2, kThumbHeight / 2 - 1, cx + 2, client.bottom - kThumbHeight / 2 + 1}, widget_style::kFace);
    canvas.frame_rect({cx - 2, kThumbHeight / 2 - 1, cx + 2, client.bottom - kThumbHeight / 2 + 1},
                      widget_style::kEdge);
    // Ticks at every tenth position, on the right.
    for (int32_t k = 0; k <= 10; ++k) {
        const int32_t y = kThumbHeight / 2 + travel * k / 10;
        canvas.line({client.right - 6, y}, {client.right - (k % 5 == 0 ? 1 : 3), y}, widget_style::kEdge);
    }
    const int32_t ty = ThumbCentre() - kThumbHeight / 2;
    const Rect thumb{cx - 8, ty, cx + 8, ty + kThumbHeight};
    canvas.fill_rect(thumb, widget_style::kButtonFace);
    canvas.frame_rect(thumb, focused() == this ? widget_style::kFocusEdge : widget_style::kHighlight);
    canvas.line({thumb.left + 2, ty + kThumbHeight / 2}, {thumb.right - 2, ty + kThumbHeight / 2}, widget_style::kMark);
}

}  // namespace tl::editor
