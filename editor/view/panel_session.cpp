/*
 * Drives a view tree without a window: input events go in, pixels come out. input() sends each
 * kind to its handler; mouse handlers find their visual through Target, key handlers use the
 * view's focused visual. The view is created and opened in the constructor, only for a document
 * with a patch container and a positive panel size, and stays open until the destructor closes it.
 */
#include "editor/view/panel_session.h"

#include "editor/text/text_renderer.h"

namespace tl::editor {

PanelSession::PanelSession(const doc::CTonelatheDocBase& document, EngineLink* engine) {
    doc::CContainer* patch = document.patch_container();
    // Stored before the checks, so size() reports the document's values even when the session is
    // not valid.
    size_ = {document.header.panel_size.x, document.header.panel_size.y};
    if (patch == nullptr || size_.x <= 0 || size_.y <= 0) return;
    view_ = std::make_unique<CTonelatheViewBase>(patch);
    // The rectangle and engine link are set before open, so they are already in place while the
    // panel's visuals are being built.
    view_->set_rect({0, 0, size_.x, size_.y});
    view_->set_engine_link(engine);
    view_->open();
}

PanelSession::~PanelSession() {
    if (view_) view_->close();
}

// Walks up the parents to this session's view; null gives false. Capture and focus are honoured
// only for visuals that pass this test.
bool PanelSession::InTree(const CVisualOb* visual) const {
    for (; visual != nullptr; visual = visual->parent())
        if (visual == view_.get()) return true;
    return false;
}

CVisualOb* PanelSession::Target(Point p, Point* local) const {
    if (!view_) return nullptr;
    CVisualOb* captured = view_->capturing();
    if (captured != nullptr && InTree(captured)) {
        // A captured visual at (100, 40) gets the window point (90, 50) as (-10, 10), so a drag
        // may deliver negative coordinates or ones beyond its size.
        const Point origin = captured->to_window_coords({0, 0});
        *local = {p.x - origin.x, p.y - origin.y};
        return captured;
    }
    return view_->find_target(p, local);
}

void PanelSession::press(Point p, uint32_t flags) {
    Point local;
    CVisualOb* target = Target(p, &local);
    if (target == nullptr) return;
    CVisualOb* focused = view_->focused();
    // Pressing the focused visual itself skips this, so clicking in a half-typed edit box does not
    // commit its text.
    if (focused != nullptr && focused != target && InTree(focused)) view_->set_focus();
    target->on_mouse_down(flags, local);
}

void PanelSession::move(Point p, uint32_t flags) {
    Point local;
    if (CVisualOb* target = Target(p, &local)) target->on_mouse_move(flags, local);
}

void PanelSession::release(Point p, uint32_t flags) {
    Point local;
    if (CVisualOb* target = Target(p, &local)) target->on_mouse_up(flags, local);
}

void PanelSession::key_down(int32_t key, uint32_t flags) {
    CVisualOb* focused = view_->focused();
    // One call stands for one keystroke, hence the repeat count of 1. With no focus in this tree
    // the key is dropped.
    if (focused != nullptr && InTree(focused)) focused->on_key_down(key, 1, flags);
}

void PanelSession::key_up(int32_t key, uint32_t flags) {
    CVisualOb* focused = view_->focused();
    if (focused != nullptr && InTree(focused)) focused->on_key_up(key, 1, flags);
}

void PanelSession::character(int32_t key, uint32_t flags) {
    CVisualOb* focused = view_->focused();
    if (focused != nullptr && InTree(focused)) focused->on_char(key, 1, flags);
}

void PanelSession::context_menu(Point p) {
    if (!view_ || view_->capturing() != nullptr) return;
    Point local;
    CVisualOb* target = view_->find_target(p, &local);
    if (target == nullptr) return;
    std::vector<MenuEntry> entries;
    target->add_context_menu_items(entries, local);
    const int32_t chosen = TrackPopupMenuAt(p, entries);
    // 0 means nothing was chosen, and an identifier that IsPanelCommand rejects is dropped rather
    // than passed on.
    if (chosen != 0 && IsPanelCommand(chosen)) target->on_command(chosen, local);
}

std::string PanelSession::tooltip(Point p) const {
    Point local;
    const CVisualOb* target = view_ ? view_->find_target(p, &local) : nullptr;
    return target != nullptr && (target->flags() & kHasToolTip) ? target->get_tooltip_text() : std::string();
}

// True says the kind was recognised, not that a visual used the event. A number outside the
// enumeration matches no case and falls through to false.
bool PanelSession::input(const PanelEvent& event) {
    switch (event.kind) {
        case PanelEvent::kPress: press(event.p, event.flags); return true;
        case PanelEvent::kMove: move(event.p, event.flags); return true;
        case PanelEvent::kRelease: release(event.p, event.flags); return true;
        case PanelEvent::kKeyDown: key_down(event.key, event.flags); return true;
        case PanelEvent::kKeyUp: key_up(event.key, event.flags); return true;
        case PanelEvent::kChar: character(event.key, event.flags); return true;
        case PanelEvent::kContextMenu: context_menu(event.p); return true;
    }
    return false;
}

bool PanelSession::needs_paint() const { return view_ && !IsEmpty(view_->dirty()); }

bool PanelSession::paint(const SurfaceView& surface) {
    // A refused paint returns before the dirty area is taken, so needs_paint() keeps its answer.
    if (!view_ || surface.pixels == nullptr || surface.width < size_.x || surface.height < size_.y) return false;
    Canvas canvas(surface, &DefaultTextRenderer());
    // On a larger surface this keeps drawing within the panel's own size.
    canvas.push_clip({0, 0, size_.x, size_.y});
    view_->paint_window(canvas);
    // Taken after the whole panel is painted; the result is dropped because nothing is left to
    // repaint.
    view_->take_dirty();
    return true;
}

}  // namespace tl::editor
