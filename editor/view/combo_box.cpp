/*
 * Shows one entry of an enumerated parameter's list and writes the user's choice back as that
 * entry's value. on_value_changed rebuilds the list and finds the entry again from the parameter's
 * text; items_ and selection_ are assigned together there, so the index stays within the list.
 */
#include "editor/view/combo_box.h"

#include <cstdlib>

#include "editor/skin/skin.h"
#include "editor/view/widget_style.h"

namespace tl::editor {

CMyCombobox::CMyCombobox(doc::generic_parameter* parameter, int32_t characters) : characters_(characters) {
    flags_ |= kFocusable | kStretchWidth | kOwnedByParent;
    set_parameter(parameter);
}

void CMyCombobox::on_value_changed() {
    const doc::generic_parameter* p = parameter();
    if (p == nullptr) return;
    items_ = ParseEnumList(p->EnumList());
    const std::string text = p->ValueText();
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    selection_ = items_.empty() ? -1 : 0;
    // When no digits could be parsed, end equals the start of the text; the search is skipped so
    // that strtol's 0 is not mistaken for a value.
    if (end != text.c_str())
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i].value == value) {
                selection_ = int32_t(i);
                break;
            }
    invalidate(get_client_rect());
}

void CMyCombobox::choose(int32_t index) {
    if (index < 0 || size_t(index) >= items_.size()) return;
    // The value is sent, not the position: an entry at index 2 with value 7 sends "7".
    if (doc::generic_parameter* p = parameter()) p->SetFromText(std::to_string(items_[size_t(index)].value));
}

void CMyCombobox::handle_key_down(int32_t key, int32_t repeat, uint32_t flags) {
    CPaintObject::handle_key_down(key, repeat, flags);
    // choose ignores indexes outside the list, so the keys stop at either end.
    if (key == kKeyDown || key == kKeyRight) choose(selection_ + 1);
    if (key == kKeyUp || key == kKeyLeft) choose(selection_ - 1);
}

// The drop mark is allowed one character height of width: 10 characters of 7 by 14 ask for 70 + 14
// + 4 = 88 by 16.
Point CMyCombobox::get_min_size() {
    const Point c = get_char_size(get_font_info(get_skin(), widget_style::kFontCategory));
    // The text, the drop mark and the edges.
    return {characters_ * c.x + c.y + 4, c.y + 2};
}

void CMyCombobox::draw_self(Canvas& canvas) {
    const Rect client = get_client_rect();
    canvas.fill_rect(client, widget_style::kFace);
    canvas.frame_rect(client, focused() == this ? widget_style::kFocusEdge : widget_style::kEdge);
    const TextState saved = begin_text(get_skin(), canvas, widget_style::kFontCategory, kAlignLeft | kAlignTop);
    const Colour ink = canvas.text_state().colour;
    // The drop mark: a small triangle at the right.
    const int32_t h = client.height(), cx = client.right - h / 2 - 1, cy = h / 2;
    const Point mark[3] = {{cx - 3, cy - 1}, {cx + 4, cy - 1}, {cx, cy + 3}};
    canvas.fill_polygon(mark, 3, ink);
    if (selection_ >= 0) {
        // The clip ends one box height short of the right edge, which keeps a long label out of
        // the drop mark's square.
        canvas.push_clip({1, 0, client.right - h, client.bottom});
        canvas.text_out(3, 1, items_[size_t(selection_)].label);
        canvas.pop_clip();
    }
    end_text(canvas, saved);
}

}  // namespace tl::editor
