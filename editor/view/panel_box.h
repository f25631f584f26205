// A panel group box (CPanelBoxWnd): a framed area with a title on its top
// line, drawn from the skin image "lines" in the font category
// "panel_group". It lies behind the controls and takes no input.
#pragma once

#include "document/model/panel_objects.h"
#include "editor/visual/visual_ob.h"

namespace tl::editor {

class CPanelBoxWnd final : public CPaintObject {
public:
    explicit CPanelBoxWnd(doc::CPanelBox2& box);
    doc::CDocOb* get_document_object() const override { return &box_; }
    int32_t get_z_order() const override { return kZPanelBox; }
    bool hit_test(Point p) override { return is_layout_editable() && CPaintObject::hit_test(p); }
    // Stays closed when the skin has no "lines" image.
    void open() override;
    void draw_self(Canvas& canvas) override;

private:
    doc::CPanelBox2& box_;
    const doc::CSkinBitmap* lines_ = nullptr;
};

}  // namespace tl::editor
