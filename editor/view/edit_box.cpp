/*
 * Edits a private copy of the parameter's text. on_value_changed copies the parameter's text in,
 * handle_char alters the copy, and on_kill_focus writes it back if changed_ is set. all_selected_
 * stands in for a real selection: it covers the whole text or nothing, and the first accepted key
 * ends it.
 */
#include "editor/view/edit_box.h"

#include "editor/skin/skin.h"
#include "editor/view/widget_style.h"

namespace tl::editor {

namespace {

constexpr int32_t kKeyBackspace = 8;

}  // namespace

CMyEdit::CMyEdit(doc::generic_parameter* parameter, int32_t characters) : characters_(characters) {
    const bool text_parameter = parameter != nullptr && parameter->datatype() == 1;
    if (characters_ <= 0) characters_ = text_parameter ? 6 : 4;
    flags_ |= kFocusable | kHasToolTip | (text_parameter ? kStretchWidth : kCentreInCell);
    set_parameter(parameter);
}

Point CMyEdit::get_min_size() {
    // Four characters in a font averaging 7 pixels wide give 4 * 7 + 2 = 30.
    const Point c = get_char_size(get_font_info(get_skin(), widget_style::kFontCategory));
    return {characters_ * c.x + 2, c.y};
}

void CMyEdit::on_value_changed() {
    const doc::generic_parameter* p = parameter();
    if (p == nullptr) return;
    text_ = p->ValueText();
    changed_ = false;
    invalidate(get_client_rect());
}

void CMyEdit::set_focus() {
    // Without this return, a second click in the focused box would select everything again, and
    // the next key would wipe what was typed.
    if (focused() == this) return;
    CVisualOb::set_focus();
    all_selected_ = true;
    invalidate(get_client_rect());
}

void CMyEdit::on_kill_focus() {
    CVisualOb::on_kill_focus();
    all_selected_ = false;
    if (changed_) {
        // Cleared before the commit, since setting the parameter can lead back into
        // on_value_changed. An unedited box writes nothing, so just visiting it leaves the value
        // alone.
        changed_ = false;
        if (doc::generic_parameter* p = parameter()) p->SetFromText(text_.substr(0, kMaxCommit));
    }
    invalidate(get_client_rect());
}

void CMyEdit::handle_char(int32_t key, int32_t repeat, uint32_t flags) {
    // These keys never enter the text; the base class handles them, and a resulting loss of focus
    // does the commit.
    if (key == kKeyTab || key == kKeyEnter) {
        CPaintObject::handle_char(key, repeat, flags);
        return;
    }
    if (key == kKeyBackspace) {
        if (all_selected_) text_.clear();
        else if (!text_.empty()) text_.pop_back();
    } else if (key >= 32 && key < 127) {
        if (all_selected_) text_.clear();
        text_ += char(key);
    } else {
        // Other keys leave before the flags below change, so the selection and changed_ survive
        // them.
        return;
    }
    all_selected_ = false;
    changed_ = true;
    invalidate(get_client_rect());
}

void CMyEdit::draw_self(Canvas& canvas) {
    const Rect client = get_client_rect();
    canvas.fill_rect(client, widget_style::kFace);
    canvas.frame_rect(client, focused() == this ? widget_style::kFocusEdge : widget_style::kEdge);
    const TextState saved = begin_text(get_skin(), canvas, widget_style::kFontCategory, kAlignLeft | kAlignTop);
    canvas.push_clip({1, 0, client.right - 1, client.bottom});
    canvas.text_out(2, 0, text_);
    canvas.pop_clip();
    end_text(canvas, saved);
}

}  // namespace tl::editor
