/*
 * Shows another container's panel inside a portal's rectangle. Opening finds the target by name,
 * refuses it if that would nest without end, subscribes to its notifier and builds a panel root
 * for it as the single child. DropTarget undoes this, and it runs on close, on destruction and
 * when a notice says that the portal or its target is going.
 */
#include "editor/view/portal.h"

#include <algorithm>

#include "editor/editor_messages.h"
#include "editor/view/panel_view.h"
#include "editor/visual/stored_rect.h"

namespace tl::editor {

namespace {

// Searches depth first, a container before its children and the children in order, so among equal
// titles the first one met this way wins.
doc::CContainer* FindNamed(doc::CContainer& in, const std::string& name) {
    if (in.title() == name) return &in;
    for (const auto& child : in.children())
        if (auto* c = dynamic_cast<doc::CContainer*>(child.get()))
            if (doc::CContainer* found = FindNamed(*c, name)) return found;
    return nullptr;
}

}  // namespace

doc::CContainer* FindPortalTarget(const doc::CPortal& portal) {
    doc::CContainer* top = portal.parent();
    // An empty caption must not reach the search, where it would match the first container without
    // a title.
    if (top == nullptr || portal.caption.empty()) return nullptr;
    while (top->parent() != nullptr) top = top->parent();
    return FindNamed(*top, portal.caption);
}

CPortalWnd::CPortalWnd(doc::CPortal& portal) : portal_(portal) { rect_ = StoredRect(portal, kViewPanel).value_or(rect_); }

CPortalWnd::~CPortalWnd() { close(); }

const doc::SkinInfo* CPortalWnd::get_skin() const {
    if (target_ != nullptr && child_ != nullptr) return child_->get_skin();
    return CPaintObject::get_skin();
}

void CPortalWnd::open() {
    if (is_open()) return;
    set_rect(StoredRect(portal_, kViewPanel).value_or(rect_));
    doc::CContainer* target = FindPortalTarget(portal_);
    if (target != nullptr) {
        // A panel already shown on the way here, or one holding the portal,
        // would hold this portal again, and so on without end.
        bool loops = false;
        for (const doc::CContainer* c = portal_.parent(); c != nullptr && !loops; c = c->parent()) loops = c == target;
        // The document's parents alone miss a cycle between siblings. If A's portal shows B and
        // B's portal names A, A is no parent of B, but the visuals above the inner portal include
        // A's panel root, so it is refused.
        for (const CVisualOb* v = parent_; v != nullptr && !loops; v = v->parent())
            loops = v->get_document_object() == target;
        if (loops) {
            ShowMessage("Sub Panel \"" + portal_.caption + "\" would show a panel that holds it; it stays empty.",
                        MessageIcon::Exclamation);
            target = nullptr;
        }
    }
    if (target != nullptr) {
        target_ = target;
        target_->notifier().add(this);
        CMyView* root = CreatePanelRoot(*target_, this);
        child_ = root;
        const Rect r = get_client_rect();
        // A portal of 100 by 50 gives its panel {4, 4, 96, 46}. In one only 6 wide the right edge
        // would be 2, left of the left edge, so max makes the width 0.
        root->set_rect({r.left + 4, r.top + 4, std::max(r.left + 4, r.right - 4), std::max(r.top + 4, r.bottom - 4)});
    }
    CPaintObject::open();
}

void CPortalWnd::DropTarget() {
    if (child_ != nullptr) {
        std::vector<CVisualOb*> child{child_};
        // Cleared first, so get_skin and the child iterator do not reach a panel that is being
        // torn down.
        child_ = nullptr;
        child.front()->close();
        DestroyChildren(child);
    }
    if (target_ != nullptr) target_->notifier().remove(this);
    target_ = nullptr;
}

void CPortalWnd::close() {
    DropTarget();
    CPaintObject::close();
}

void CPortalWnd::on_notify(doc::CDocOb& source, int32_t code, intptr_t data) {
    if (target_ != nullptr && &source == target_) {
        if (code == doc::kNotifyObjectGone) {
            // The target's notifier is going: nothing to leave.
            target_ = nullptr;
            DropTarget();
            invalidate(get_client_rect());
        }
        return;
    }
    // The portal stays open but empty after this; open returns early while it is open, so a new
    // target needs a close first.
    if (&source == &portal_ && (code == doc::kNotifyRemoveVisual || code == 18 || code == 48)) {
        DropTarget();
        invalidate(get_client_rect());
        return;
    }
    CPaintObject::on_notify(source, code, data);
}

}  // namespace tl::editor
