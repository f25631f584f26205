/*
 * Draws one line of text in a skin font category, and builds a module title and a push button on
 * that drawing. Text comes from the constructor, a bound parameter or a rename notification, and
 * set_text repaints only when it differs. The button instead lets its parameter pick the colour,
 * with mouse and Space both going through Press and Release.
 */
#include "editor/view/text_label.h"

#include <algorithm>

#include "editor/skin/skin.h"
#include "editor/text/text_renderer.h"

namespace tl::editor {

CMyTextLabel::CMyTextLabel(std::string text, std::string category, uint32_t style)
    : text_(std::move(text)), category_(std::move(category)), style_(style) {
    flags_ |= kHitChildren | kStretchWidth;
}

void CMyTextLabel::set_text(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    invalidate(get_client_rect());
}

void CMyTextLabel::open() {
    // A colour set before opening survives, but an explicit 0xFFFFFF cannot be told from the
    // placeholder and becomes the category's colour.
    if (colour_ == kCategoryColour) colour_ = get_font_info(get_skin(), category_).colour;
    CPaintObject::open();
}

void CMyTextLabel::draw_self(Canvas& canvas) {
    const TextState saved = begin_text(get_skin(), canvas, category_, kAlignLeft | kAlignTop);
    canvas.text_state().colour = colour_;
    canvas.text_state().background = background_;
    const Rect client = get_client_rect();
    if (!(style_ & kTransparent)) {
        canvas.text_state().transparent = false;
        canvas.fill_rect(client, background_);
    }
    const int32_t width = canvas.text_extent(text_).x;
    int32_t x = 0;
    // Centred wins if both alignment bits are set. Text 40 wide in a client 100 wide starts at 30
    // centred, or at 60 right-aligned.
    if (style_ & kCentred)
        x = (client.width() - width) / 2;
    else if (style_ & kRightAligned)
        x = client.width() - width;
    canvas.text_out(x, 0, text_);
    end_text(canvas, saved);
}

Point CMyTextLabel::get_min_size() {
    const FontSpec font = get_font(get_font_info(get_skin(), category_)).font;
    return DefaultTextRenderer().Measure(font, text_.empty() ? std::string_view(" ") : std::string_view(text_));
}

void CMyTextLabel::on_value_changed() {
    if (const doc::generic_parameter* p = parameter()) set_text(p->DisplayText());
}

void CUGWndTitle::on_notify(doc::CDocOb& source, int32_t code, intptr_t data) {
    // set_text takes its own copy, so the string has to live only for the length of this call.
    if (code == doc::kNotifyTitleChanged && &source == &module_ && data != 0)
        set_text(*reinterpret_cast<const std::string*>(data));
    else
        CMyTextLabel::on_notify(source, code, data);
}

Point CUGWndTitle::get_min_size() {
    Point m = CMyTextLabel::get_min_size();
    m.x = std::max(m.x, 6);
    return m;
}

// --- CMyTextButton -------------------------------------------------------------------

CMyTextButton::CMyTextButton(std::string text, Colour on, Colour off, bool toggle,
                             std::unique_ptr<control_mapper_bmc_menu> menu)
    : CMyTextLabel(std::move(text), "control_label", kTransparent),
      on_(on),
      off_(off),
      toggle_(toggle),
      menu_(std::move(menu)) {
    // A label is never hit; a button is.
    flags_ &= ~kHitChildren;
    colour_ = off_;
    if (menu_) menu_->set_menu_visual(this);
}

// The label's version is not called, so the caption is not replaced by the display text. Exactly
// 0.5 counts as off.
void CMyTextButton::on_value_changed() {
    if (doc::generic_parameter* p = parameter()) colour_ = p->GetNormalised() > 0.5f ? on_ : off_;
    invalidate(get_client_rect());
}

void CMyTextButton::Press() {
    // A toggle takes any value but 0 as on: 0.3 goes to 0, and the next press gives 1.
    if (doc::generic_parameter* p = parameter())
        p->SetNormalised(toggle_ && p->GetNormalised() != 0.f ? 0.f : 1.f);
    if (menu_) menu_->set_normalised(1.f);
}

void CMyTextButton::Release() {
    // A toggle keeps the value Press gave it, and its menu mapper stays at 1 as well.
    if (toggle_) return;
    if (doc::generic_parameter* p = parameter()) p->SetNormalised(0.f);
    if (menu_) menu_->set_normalised(0.f);
}

void CMyTextButton::handle_mouse_down(uint32_t flags, Point p) {
    capture_mouse();
    Press();
    set_focus();
}

void CMyTextButton::handle_mouse_up(uint32_t flags, Point p) {
    // Without the capture taken in handle_mouse_down, this release does not belong to a press on
    // this button.
    if (capturing() != this) return;
    CMyTextLabel::handle_mouse_up(flags, p);
    Release();
}

void CMyTextButton::handle_key_down(int32_t key, int32_t repeat, uint32_t flags) {
    CMyTextLabel::handle_key_down(key, repeat, flags);
    if (key == kKeySpace) Press();
}

void CMyTextButton::handle_key_up(int32_t key, int32_t repeat, uint32_t flags) {
    CMyTextLabel::handle_key_up(key, repeat, flags);
    if (key == kKeySpace) Release();
}

}  // namespace tl::editor
