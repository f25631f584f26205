/*
 * Steps a parameter's integer value with two arrows. Presses and arrow keys go through step, which
 * writes the new value to the parameter as text, while on_value_changed goes the other way and
 * reads range and position from the parameter. Both keep position_ between low_ and high_.
 */
#include "editor/view/spin_button.h"

#include <algorithm>

#include "document/model/value_text.h"
#include "editor/skin/skin.h"
#include "editor/view/widget_style.h"

namespace tl::editor {

CMySpinButtonCtrl::CMySpinButtonCtrl(doc::generic_parameter* parameter) {
    flags_ |= kFocusable;
    set_parameter(parameter);
}

void CMySpinButtonCtrl::on_value_changed() {
    const doc::generic_parameter* p = parameter();
    if (p == nullptr) return;
    if (p->EnumList().empty()) {
        low_ = 1, high_ = 128;
    } else {
        // The list's bounds may come in either order: a minimum of 10 and a maximum of 2 give the
        // range 2 to 10. The value is then clamped into it, so without a list 200 becomes 128.
        low_ = std::min(p->ListMinimum(), p->ListMaximum());
        high_ = std::max(p->ListMinimum(), p->ListMaximum());
    }
    position_ = std::clamp(doc::ParseDecimalInt(p->ValueText()), low_, high_);
    invalidate(get_client_rect());
}

void CMySpinButtonCtrl::step(int32_t direction) {
    const int32_t next = std::clamp(int32_t(int64_t(position_) + direction), low_, high_);
    // At the end of the range nothing is written: at 128 of 128 a step up leaves the parameter
    // alone.
    if (next == position_) return;
    position_ = next;
    if (doc::generic_parameter* p = parameter()) p->SetFromText(std::to_string(next));
    invalidate(get_client_rect());
}

Point CMySpinButtonCtrl::get_min_size() {
    const Point c = get_char_size(get_font_info(get_skin(), widget_style::kFontCategory));
    return {13, std::max(c.y, 14)};
}

void CMySpinButtonCtrl::handle_mouse_down(uint32_t flags, Point p) {
    capture_mouse();
    // Uses the same halving as draw_self, so the press matches the arrow drawn: at height 21, y =
    // 9 steps up and y = 10 steps down. A press steps once, however long it is held.
    held_ = p.y < get_client_rect().height() / 2 ? 1 : -1;
    step(held_);
}

void CMySpinButtonCtrl::handle_mouse_up(uint32_t flags, Point p) {
    if (capturing() != this) return;
    CPaintObject::handle_mouse_up(flags, p);
    held_ = 0;
    invalidate(get_client_rect());
}

void CMySpinButtonCtrl::handle_key_down(int32_t key, int32_t repeat, uint32_t flags) {
    CPaintObject::handle_key_down(key, repeat, flags);
    // The repeat count is not used; each call moves by one.
    if (key == kKeyUp) step(1);
    if (key == kKeyDown) step(-1);
}

void CMySpinButtonCtrl::draw_self(Canvas& canvas) {
    const Rect client = get_client_rect();
    const int32_t mid = client.height() / 2, cx = client.width() / 2;
    const Rect up{0, 0, client.right, mid}, down{0, mid, client.right, client.bottom};
    canvas.fill_rect(up, held_ > 0 ? widget_style::kPressedFace : widget_style::kButtonFace);
    canvas.fill_rect(down, held_ < 0 ? widget_style::kPressedFace : widget_style::kButtonFace);
    canvas.frame_rect(up, widget_style::kEdge);
    canvas.frame_rect(down, widget_style::kEdge);
    // Vertical centres of the halves: at height 20, mid is 10, uy 5 and dy 15. The up mark then
    // spans y 3 to 7 and the down mark 14 to 18.
    const int32_t uy = mid / 2, dy = mid + (client.height() - mid) / 2;
    const Point up_mark[3] = {{cx - 3, uy + 2}, {cx + 4, uy + 2}, {cx, uy - 2}};
    const Point down_mark[3] = {{cx - 3, dy - 1}, {cx + 4, dy - 1}, {cx, dy + 3}};
    canvas.fill_polygon(up_mark, 3, widget_style::kMark);
    canvas.fill_polygon(down_mark, 3, widget_style::kMark);
}

}  // namespace tl::editor
