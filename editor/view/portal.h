// A sub-panel (CPortalWnd): the panel of another container, named by the
// portal's caption, shown 4 pixels inside the portal's rectangle. A portal
// that would show its own container, one that holds it, or one already
// being shown on the way to it, would show itself without end: it is
// refused with a message and stays empty.
#pragma once

#include "document/model/container.h"
#include "document/model/panel_objects.h"
#include "editor/visual/visual_ob.h"

namespace tl::editor {

class CPortalWnd final : public CPaintObject {
public:
    explicit CPortalWnd(doc::CPortal& portal);
    ~CPortalWnd() override;

    doc::CDocOb* get_document_object() const override { return &portal_; }
    std::unique_ptr<GenericIterator> create_child_iterator() override {
        return std::make_unique<it_visual_ob_single>(child_);
    }
    // The target's skin when there is a target.
    const doc::SkinInfo* get_skin() const override;
    void open() override;
    // Deletes the target's panel.
    void close() override;
    // From the portal or the target: 16, 18 and 48 drop the target's panel.
    void on_notify(doc::CDocOb& source, int32_t code, intptr_t data) override;

    doc::CContainer* target() const { return target_; }
    CVisualOb* child() const { return child_; }

private:
    void DropTarget();

    doc::CPortal& portal_;
    doc::CContainer* target_ = nullptr;
    CVisualOb* child_ = nullptr;
};

// The container a portal shows: the first container, searched from the
// document's top, whose name is the portal's caption; null when none.
doc::CContainer* FindPortalTarget(const doc::CPortal& portal);

}  // namespace tl::editor
