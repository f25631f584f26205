/*
 * Builds and runs the tree of visuals that shows a patch's panel. The view holds one panel root,
 * the root holds a visual for each container object that create_visual accepts, and a portal can
 * hang a further root under itself through CreatePanelRoot. The view needs its rectangle before
 * open, because open builds the root, sizes it from the client rectangle and then opens the tree.
 * From then on the container's notifications add, drop or reopen single visuals, so the tree
 * follows the document. RenderPanel runs this whole cycle once for a surface.
 */
#include "editor/view/panel_view.h"

#include "document/model/module.h"
#include "document/model/panel_objects.h"
#include "document/model/skin_manager.h"
#include "editor/skin/skin.h"
#include "editor/view/about_box.h"
#include "editor/skin/skin_files.h"
#include "editor/text/text_renderer.h"
#include "editor/view/control_frame.h"
#include "editor/view/module_frame.h"
#include "editor/view/panel_box.h"
#include "editor/view/portal.h"
#include "editor/view/tab_box.h"
#include "registry/module_info.h"

namespace tl::editor {

namespace {

// Integer division rounding towards minus infinity.
int32_t FloorDiv(int32_t a, int32_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

// --- CMyView -------------------------------------------------------------------

CMyView::CMyView(doc::CContainer& container) : container_(container) {
    flags_ |= kStretchWidth | kOwnedByParent | kStretchHeight;
}

CMyView::~CMyView() { DestroyChildren(children_); }

// The container's own skin wins, then the one the manager finds under the container's skin name,
// then the base class's answer. The first two are tried only in the panel view, and a missing
// manager just moves on to the last.
const doc::SkinInfo* CMyView::get_skin() const {
    if (get_view_kind() == kViewPanel) {
        if (const doc::SkinInfo* skin = container_.skin()) return skin;
        if (doc::SkinManager* skins = doc::SkinManager::Current())
            if (const doc::SkinInfo* skin = skins->find_skin(container_.skin_name())) return skin;
    }
    return CPaintObject::get_skin();
}

void CMyView::open() {
    // The image is looked up before the base class opens the children. A null result is allowed:
    // draw_self then paints nothing.
    if (get_view_kind() == kViewPanel) background_ = get_bitmap(get_skin(), "background", kImageColour);
    CPaintObject::open();
}

void CMyView::draw_self(Canvas& canvas) {
    if (!is_open() || background_ == nullptr) return;
    const doc::CSkinBitmap& image = *background_;
    const auto* anim = dynamic_cast<const doc::CAnimBitmap*>(background_);
    int32_t fw = image.width, fh = image.height;
    // For an animated bitmap the tile is a single frame, taken from the image's top left corner. A
    // frame size that is not positive falls back to the whole image.
    if (anim != nullptr && anim->frame_size.x > 0 && anim->frame_size.y > 0) {
        fw = anim->frame_size.x;
        fh = anim->frame_size.y;
    }
    if (fw <= 0 || fh <= 0) return;
    // Only inside the panel: one shown in a portal is smaller than the
    // canvas, and siblings of the portal painted earlier must stay visible.
    canvas.push_clip(get_client_rect());
    // The background is copied as it is, without transparency.
    if (anim != nullptr && anim->mode_letter != 0) {
        draw_opaque(image, canvas, 0, 0, fw, fh, 0, 0);
    } else {
        // Tiling starts at the last tile edge at or before the clip, so the pattern stays fixed to
        // the panel whatever part is repainted. With fh = 32 and clip.top = 70 the first row is at
        // 64. With clip.top = -5 it is at -32, where plain division would give 0 and leave a gap.
        const Rect clip = canvas.clip_box();
        for (int32_t y = FloorDiv(clip.top, fh) * fh; y < clip.bottom; y += fh)
            for (int32_t x = FloorDiv(clip.left, fw) * fw; x < clip.right; x += fw)
                draw_opaque(image, canvas, x, y, fw, fh, 0, 0);
    }
    canvas.pop_clip();
}

const doc::CTonelatheDocBase* CMyView::Document() const {
    // The nearest container with a document wins, starting with the panel's own and going up.
    // Callers must expect null when the chain has none.
    for (const doc::CContainer* c = &container_; c != nullptr; c = c->parent())
        if (c->document() != nullptr) return c->document();
    return nullptr;
}

void CMyView::handle_mouse_down(uint32_t, Point) {
    // The first press has none before it: a single click just after the
    // panel opened is not a double click.
    const auto now = std::chrono::steady_clock::now();
    if (last_press_ && now - *last_press_ < std::chrono::milliseconds(200)) {
        // A double press uses up both presses: of three at 0, 150 and 300 ms the second opens the
        // box and the third counts as a first press again.
        last_press_.reset();
        if (const doc::CTonelatheDocBase* document = Document()) ShowAboutBox(document->header);
        return;
    }
    last_press_ = now;
}

void CMyView::add_context_menu_items(std::vector<MenuEntry>& menu, Point) {
    const doc::CTonelatheDocBase* document = Document();
    if (document != nullptr && !document->header.information_text.empty())
        menu.push_back({kCommandAbout, "About..."});
}

void CMyView::on_command(int32_t id, Point p) {
    if (id != kCommandAbout) return CPaintObject::on_command(id, p);
    if (const doc::CTonelatheDocBase* document = Document()) ShowAboutBox(document->header);
}

CVisualOb* CMyView::VisualOf(const doc::CDocOb* object) const {
    for (CVisualOb* child : children_)
        if (child->get_document_object() == object) return child;
    return nullptr;
}

void CMyView::on_notify(doc::CDocOb& source, int32_t code, intptr_t data) {
    // Notices from other sources, such as a base class's own subscriptions, belong to the base
    // class. Below this point data is taken as an object pointer, which the repaint and skin cases
    // do not use.
    if (&source != &container_) {
        CPaintObject::on_notify(source, code, data);
        return;
    }
    auto* object = reinterpret_cast<doc::CDocOb*>(data);
    switch (code) {
        case doc::kNotifyRepaint:
            invalidate(get_client_rect());
            break;
        case doc::kNotifyRebuildVisual:
            if (CVisualOb* visual = VisualOf(object)) {
                // The visual itself is kept, so pointers to it stay valid, and open can read the
                // object's state anew.
                visual->close();
                visual->open();
            }
            break;
        case doc::kNotifyRemoveVisual:
            if (CVisualOb* visual = VisualOf(object)) {
                visual->close();
                delete visual;  // unlinks itself
            }
            break;
        case doc::kNotifyCreateVisual:
            // An object that already has a visual is skipped, so a repeated notice adds no
            // duplicate. In a panel that is not open the new visual stays closed too.
            if (object != nullptr && VisualOf(object) == nullptr)
                if (CVisualOb* visual = create_visual(*object, get_view_kind())) {
                    visual->set_flags(kOwnedByParent);
                    add_child(visual, true);
                    if (is_open()) visual->open();
                }
            break;
        case doc::kNotifySkinChanged: {
            // The skin is resolved again here, because the container may now name another one, and
            // background_ must not keep pointing into the old.
            if (get_view_kind() == kViewPanel) background_ = get_bitmap(get_skin(), "background", kImageColour);
            const std::vector<CVisualOb*> children = children_;
            for (CVisualOb* child : children)
                if (child->is_open()) {
                    child->close();
                    child->open();
                }
            invalidate(get_client_rect());
            break;
        }
        default:
            CPaintObject::on_notify(source, code, data);
    }
}

// --- Visuals of document objects -------------------------------------------------

CVisualOb* create_visual(doc::CDocOb& object, int32_t view_kind) {
    // The first matching type decides. The result is neither owned nor attached yet: the callers
    // set kOwnedByParent and give it a parent before they open it.
    if (view_kind != kViewPanel) return nullptr;
    if (auto* box = dynamic_cast<doc::CPanelBox2*>(&object)) return new CPanelBoxWnd(*box);
    if (auto* tabs = dynamic_cast<doc::CTabBox*>(&object)) return new CTabBoxWnd(*tabs);
    if (auto* portal = dynamic_cast<doc::CPortal*>(&object)) return new CPortalWnd(*portal);
    // A control group (a control_ob too) is a layout-editing aid with no control of its own.
    if (auto* control = dynamic_cast<doc::control_ob*>(&object);
        control != nullptr && dynamic_cast<doc::control_group_ob*>(control) == nullptr)
        return new control_frame(*control);
    if (auto* module = dynamic_cast<doc::CUG*>(&object)) {
        const Module_Info* type = module->module_type();
        // The type's flags are tested as a bit mask against the view kind. With kind 128, flags of
        // 129 give a frame and flags of 1 give none; a module without a type gets none either.
        if (type != nullptr && (type->flags & view_kind) != 0) return new Ctl_Wnd(*module);
    }
    return nullptr;
}

// --- The view --------------------------------------------------------------------

CTonelatheViewBase::CTonelatheViewBase(doc::CContainer* container) : container_(container) {
    flags_ |= kNoDecorators;
}

CTonelatheViewBase::~CTonelatheViewBase() {
    close();
    std::vector<CVisualOb*> child;
    if (child_ != nullptr) child.push_back(child_);
    // Cleared before the child is destroyed, so child() and the child iterator no longer hand it
    // out during the teardown.
    child_ = nullptr;
    DestroyChildren(child);
}

const doc::SkinInfo* CTonelatheViewBase::get_skin() const {
    doc::SkinManager* skins = doc::SkinManager::Current();
    return skins ? skins->find_skin("default") : nullptr;
}

void CTonelatheViewBase::set_rect(const Rect& r) {
    if (child_ != nullptr) child_->set_rect(AtOrigin(r));
    CWndOb::set_rect(r);
}

CMyView* CreatePanelRoot(doc::CContainer& container, CVisualOb* parent) {
    // The bit is added to the mask, which keeps the marks of other view kinds.
    container.shown_in_views |= kViewPanel;
    auto* root = new CMyView(container);
    root->set_parent(parent);
    for (const auto& object : container.children())
        if (CVisualOb* visual = create_visual(*object, kViewPanel)) {
            visual->set_flags(kOwnedByParent);
            root->add_child(visual, false);
        }
    return root;
}

CVisualOb* CTonelatheViewBase::create_visuals() {
    // The plug-in's view wraps the panel in no decorators (kNoDecorators).
    return CreatePanelRoot(*container_, this);
}

void CTonelatheViewBase::open() {
    if (is_open()) return;
    // An existing child is kept, so opening again after a close does not build a second tree. It
    // is sized here because set_rect could not reach it before it existed. Without a container the
    // view opens empty.
    if (container_ != nullptr && child_ == nullptr) {
        child_ = create_visuals();
        child_->set_rect(get_client_rect());
    }
    CWndOb::open();
}

bool RenderPanel(const doc::CTonelatheDocBase& document, const SurfaceView& surface) {
    // The document is const but its container is not: building the panel sets the container's
    // shown_in_views.
    doc::CContainer* patch = document.patch_container();
    const int32_t width = document.header.panel_size.x, height = document.header.panel_size.y;
    if (patch == nullptr || width <= 0 || height <= 0 || surface.pixels == nullptr || surface.width < width ||
        surface.height < height)
        return false;
    CTonelatheViewBase view(patch);
    view.set_rect({0, 0, width, height});
    view.open();
    Canvas canvas(surface, &DefaultTextRenderer());
    // On a larger surface the rest stays untouched: a 400 by 300 panel on 800 by 600 paints only
    // the top left 400 by 300.
    canvas.push_clip({0, 0, width, height});
    view.paint_window(canvas);
    view.close();
    return true;
}

}  // namespace tl::editor
