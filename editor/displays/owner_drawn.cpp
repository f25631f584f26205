/*
 * Stands between the panel and a self-drawing display: the window receives the events, forwards
 * them to owner_ and adds clipping, focus, mouse capture and repainting around them. A press
 * captures the mouse after the display has seen it, and the release gives it back; moves and
 * releases outside that span are dropped. The owner must not be null, as the constructor already
 * asks it for focus and size.
 */
#include "editor/displays/owner_drawn.h"

#include "document/model/generic_parameter.h"
#include "editor/visual/engine_link.h"

namespace tl::editor {

CMyOwnerDrawn::CMyOwnerDrawn(doc::CUG& module, std::unique_ptr<hasOwnerDrawn> owner)
    : module_(module), owner_(std::move(owner)) {
    flags_ |= kStretchWidth | kStretchHeight;
    if (owner_->takes_focus()) flags_ |= kFocusable;
    const Point size = owner_->get_draw_size();
    rect_ = {0, 0, size.x, size.y};
}

CMyOwnerDrawn::~CMyOwnerDrawn() = default;

void CMyOwnerDrawn::open() {
    // Without this test a second open would call on_open again.
    if (is_open()) return;
    CPaintObject::open();
    owner_->on_open(*this);
}

void CMyOwnerDrawn::close() {
    // The display hears of the closing while the window is still open, and only if it was, so
    // on_close pairs with on_open.
    if (is_open()) owner_->on_close(*this);
    CPaintObject::close();
}

void CMyOwnerDrawn::on_notify(doc::CDocOb& source, int32_t code, intptr_t data) {
    if (&source == &module_ &&
        (code == kNotifyDisplayRefresh || code == kNotifyDisplayData || code == doc::kNotifyValueChanged)) {
        // The display takes in the data before the repaint is requested, so that paint shows the
        // new values.
        owner_->on_module_notify(*this, code, data);
        repaint();
        return;
    }
    CPaintObject::on_notify(source, code, data);
}

void CMyOwnerDrawn::draw_self(Canvas& canvas) {
    const Point s = size();
    canvas.push_clip({0, 0, s.x, s.y});
    owner_->draw(*this, canvas, s);
    canvas.pop_clip();
}

void CMyOwnerDrawn::handle_mouse_down(uint32_t flags, Point p) {
    owner_->on_draw_mouse_down(*this, flags, p);
    if (flags_ & kFocusable) set_focus();
    capture_mouse();
}

void CMyOwnerDrawn::handle_mouse_up(uint32_t flags, Point p) {
    if (capturing() != this) return;
    owner_->on_draw_mouse_up(*this, flags, p);
    release_mouse();
}

void CMyOwnerDrawn::handle_mouse_move(uint32_t flags, Point p) {
    if (capturing() == this) owner_->on_draw_mouse_move(*this, flags, p);
}

void CMyOwnerDrawn::handle_key_down(int32_t key, int32_t repeat, uint32_t flags) {
    owner_->on_draw_key_down(*this, key, repeat, flags);
    CPaintObject::handle_key_down(key, repeat, flags);
}

void CMyOwnerDrawn::handle_key_up(int32_t key, int32_t repeat, uint32_t flags) {
    owner_->on_draw_key_up(*this, key, repeat, flags);
    CPaintObject::handle_key_up(key, repeat, flags);
}

void CMyOwnerDrawn::handle_char(int32_t key, int32_t repeat, uint32_t flags) {
    if (key == kKeyTab && owner_->takes_focus()) return;
    CPaintObject::handle_char(key, repeat, flags);
}

void CMyOwnerDrawn::add_context_menu_items(std::vector<MenuEntry>& menu, Point p) {
    owner_->add_draw_menu_items(*this, menu, p);
}

void CMyOwnerDrawn::on_command(int32_t id, Point p) {
    if (!owner_->on_draw_command(*this, id, p)) CPaintObject::on_command(id, p);
}

}  // namespace tl::editor
