/*
 * Turns mouse and Space presses into the values 1 and 0. The input handlers all go through Set,
 * which records the state and passes the value on to the parameter, the menu mapper and the
 * button's own property. The handlers and draw_self share pressed_, which keeps key repeats from
 * sending the value again.
 */
#include "editor/view/push_button.h"

#include "editor/skin/skin.h"
#include "editor/text/text_renderer.h"
#include "editor/view/widget_style.h"

namespace tl::editor {

// Takes ownership of the menu mapper. Both the parameter and the menu may be null, and Set checks
// each before use.
CMyButton::CMyButton(std::string caption, doc::generic_parameter* parameter,
                     std::unique_ptr<control_mapper_bmc_menu> menu)
    : caption_(std::move(caption)), menu_(std::move(menu)) {
    flags_ |= kFocusable;
    if (menu_) menu_->set_menu_visual(this);
    set_parameter(parameter);
}

std::optional<has_control_properties::Property> CMyButton::get_property(int32_t index) {
    if (index == 0) return Property{"Position", this};
    return std::nullopt;
}

Point CMyButton::get_min_size() {
    if (caption_.empty()) return {20, 15};
    const FontSpec font = get_font(get_font_info(get_skin(), widget_style::kFontCategory)).font;
    const Point extent = DefaultTextRenderer().Measure(font, caption_);
    // A caption measuring 40 by 12 asks for 48 by 16.
    return {extent.x + 8, extent.y + 4};
}

void CMyButton::Set(float value) {
    // Stored before anything is told of the value, so code called back from here already sees the
    // new state.
    pressed_ = value > 0.f;
    if (doc::generic_parameter* p = parameter()) p->SetNormalised(value);
    if (menu_) menu_->set_normalised(value);
    set(value);
    invalidate(get_client_rect());
}

void CMyButton::handle_mouse_down(uint32_t flags, Point p) {
    // With the mouse captured, a release outside the button still arrives here and sets the value
    // back to 0.
    capture_mouse();
    set_focus();
    Set(1.f);
}

void CMyButton::handle_mouse_up(uint32_t flags, Point p) {
    // A release that does not end a press on this button sends nothing.
    if (capturing() != this) return;
    CPaintObject::handle_mouse_up(flags, p);
    Set(0.f);
}

void CMyButton::handle_key_down(int32_t key, int32_t repeat, uint32_t flags) {
    CPaintObject::handle_key_down(key, repeat, flags);
    // A held key arrives repeatedly; pressed_ lets only the first one through.
    if (key == kKeySpace && !pressed_) Set(1.f);
}

void CMyButton::handle_key_up(int32_t key, int32_t repeat, uint32_t flags) {
    CPaintObject::handle_key_up(key, repeat, flags);
    if (key == kKeySpace && pressed_) Set(0.f);
}

void CMyButton::draw_self(Canvas& canvas) {
    const Rect client = get_client_rect();
    // Raised while up (light top-left edge), sunk and lit while held.
    canvas.fill_rect(client, pressed_ ? widget_style::kPressedFace : widget_style::kButtonFace);
    const Colour light = pressed_ ? widget_style::kShadow : widget_style::kHighlight;
    const Colour dark = pressed_ ? widget_style::kHighlight : widget_style::kShadow;
    // The last column and row inside the button: 59 and 19 for one of 60 by 20. The dark edges are
    // drawn after the light ones and win the corners they share.
    const int32_t r = client.right - 1, b = client.bottom - 1;
    canvas.line({0, 0}, {r, 0}, light);
    canvas.line({0, 0}, {0, b}, light);
    canvas.line({0, b}, {r + 1, b}, dark);
    canvas.line({r, 0}, {r, b}, dark);
    if (focused() == this) canvas.frame_rect({2, 2, client.right - 2, client.bottom - 2}, widget_style::kFocusEdge);
    const TextState saved = begin_text(get_skin(), canvas, widget_style::kFontCategory, kAlignLeft | kAlignTop);
    const Point extent = canvas.text_extent(caption_);
    const int32_t shift = pressed_ ? 1 : 0;
    // In a 60 by 20 button a 40 by 12 caption starts at (10, 4), and at (11, 5) while pressed.
    canvas.text_out((client.width() - extent.x) / 2 + shift, (client.height() - extent.y) / 2 + shift, caption_);
    end_text(canvas, saved);
}

}  // namespace tl::editor
