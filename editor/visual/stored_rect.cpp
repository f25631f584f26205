/*
 * Looks up an object's place by trying its runtime type against the classes that keep a rectangle,
 * and StoredRect() limits the coordinates of what StoredRectAsIs() finds. An object that matches
 * none gives nullopt, which passes through unclamped.
 */
#include "editor/visual/stored_rect.h"

#include "document/model/control.h"
#include "document/model/module.h"
#include "document/model/module_classes.h"
#include "document/model/panel_objects.h"
#include "editor/visual/visual_ob.h"

namespace tl::editor {

std::optional<Rect> StoredRect(const doc::CDocOb& object, int32_t view_kind) {
    const std::optional<Rect> r = StoredRectAsIs(object, view_kind);
    return r ? std::optional<Rect>(ClampRect(*r)) : std::nullopt;
}

std::optional<Rect> StoredRectAsIs(const doc::CDocOb& object, int32_t view_kind) {
    if (view_kind == kViewPanel) {
        if (const auto* c = dynamic_cast<const doc::CControl*>(&object)) return c->panel_rect();
        if (const auto* b = dynamic_cast<const doc::CPanelBox2*>(&object)) return b->panel_rect;
        if (const auto* t = dynamic_cast<const doc::CTabBox*>(&object)) return t->panel_rect;
        if (const auto* p = dynamic_cast<const doc::CPortal*>(&object)) return p->panel_rect;
        if (const auto* o = dynamic_cast<const doc::control_ob*>(&object)) return o->panel_rect;
        // The panel keyboard and the old LED keep their panel place themselves.
        if (const auto* k = dynamic_cast<const doc::ModuleWithRect*>(&object)) return k->rect;
    }
    // Reached for view kinds other than the panel, and also in the panel when none of the casts
    // above matched, so such a module answers its structure rectangle there too.
    if (const auto* m = dynamic_cast<const doc::CUG*>(&object)) return m->structure_rect();
    return std::nullopt;
}

}  // namespace tl::editor
