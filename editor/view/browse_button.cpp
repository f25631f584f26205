/*
 * Lets the user pick a file and writes the chosen path into the bound parameter. A mouse press or
 * the space key leads to Browse, which opens the chooser on file_name_; that copy is refreshed
 * from the parameter in on_value_changed.
 */
#include "editor/view/browse_button.h"

#include "editor/view/file_chooser.h"
#include "editor/view/widget_style.h"

namespace tl::editor {

CMyBrowseButton::CMyBrowseButton(doc::generic_parameter* parameter) {
    flags_ |= kFocusable;
    set_parameter(parameter);
}

void CMyBrowseButton::set_parameter(doc::generic_parameter* parameter) {
    // Unbinding with null keeps the last extension.
    if (parameter != nullptr) extension_ = parameter->FileExtension();
    ParamWatcher::set_parameter(parameter);
}

void CMyBrowseButton::on_value_changed() {
    if (const doc::generic_parameter* p = parameter()) file_name_ = p->ValueText();
}

void CMyBrowseButton::Browse() {
    // The chooser works on a copy, so file_name_ is not changed here.
    std::string path = file_name_;
    // When the chooser returns false, the parameter stays as it was.
    if (!ChooseFile(false, extension_, path)) return;
    if (doc::generic_parameter* p = parameter()) p->SetFromText(path);
}

void CMyBrowseButton::handle_mouse_down(uint32_t flags, Point p) {
    capture_mouse();
    set_focus();
    pressed_ = true;
    // The pressed look is requested before Browse runs, and pressed_ stays set until the release
    // arrives.
    invalidate(get_client_rect());
    Browse();
}

void CMyBrowseButton::handle_mouse_up(uint32_t flags, Point p) {
    // A release counts only while this button holds the capture taken on the press.
    if (capturing() != this) return;
    CPaintObject::handle_mouse_up(flags, p);
    pressed_ = false;
    invalidate(get_client_rect());
}

void CMyBrowseButton::handle_key_down(int32_t key, int32_t repeat, uint32_t flags) {
    CPaintObject::handle_key_down(key, repeat, flags);
    if (key == kKeySpace) Browse();
}

void CMyBrowseButton::draw_self(Canvas& canvas) {
    const Rect client = get_client_rect();
    canvas.fill_rect(client, pressed_ ? widget_style::kPressedFace : widget_style::kButtonFace);
    canvas.frame_rect(client, focused() == this ? widget_style::kFocusEdge : widget_style::kEdge);
    // An open folder, centred: the back with its tab, then the front leaning right.
    const int32_t x = (client.width() - 14) / 2, y = (client.height() - 10) / 2;
    constexpr Colour kFolder = Rgb(222, 178, 72), kFolderFront = Rgb(246, 210, 110);
    canvas.fill_rect({x, y, x + 5, y + 2}, kFolder);
    canvas.fill_rect({x, y + 1, x + 12, y + 10}, kFolder);
    const Point front[4] = {{x + 2, y + 4}, {x + 15, y + 4}, {x + 12, y + 10}, {x, y + 10}};
    canvas.fill_polygon(front, 4, kFolderFront);
}

}  // namespace tl::editor
