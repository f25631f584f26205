// The visual of a free control object (control_frame): a frame at the
// object's stored place that holds the control its "Object Type" setting
// names (0 a bitmap control, 1 a push button, 2 a tinted bitmap control)
// and gives it its whole rectangle. Opening it ties the control's
// properties to the modules' features as the object's stored connections
// say (feature index, property index, mapper type); closing it deletes the
// control, which detaches them.
//
// Threads: the user-interface thread.
#pragma once

#include <memory>
#include <vector>

#include "document/model/panel_objects.h"
#include "editor/binding/features.h"
#include "editor/binding/module_features.h"
#include "editor/visual/visual_ob.h"

namespace tl::editor {

class control_frame final : public CPaintObject {
public:
    explicit control_frame(doc::control_ob& object);
    ~control_frame() override;

    doc::CDocOb* get_document_object() const override { return &object_; }
    std::unique_ptr<GenericIterator> create_child_iterator() override {
        return std::make_unique<it_visual_ob_single>(child_);
    }
    Point get_min_size() override { return child_ ? child_->get_min_size() : Point{10, 10}; }
    void set_rect(const Rect& r) override;
    // Creates the control, connects it and opens it.
    void open() override;
    void close() override;

    CVisualOb* control() const { return child_; }

    enum ObjectType : int32_t { kBitmap = 0, kButton = 1, kBitmapTinted = 2 };

private:
    // The features of the panel root this frame is under (null outside one).
    ModuleFeatures* Features() const;

    doc::control_ob& object_;
    CVisualOb* child_ = nullptr;
    std::vector<std::unique_ptr<control_mapper_event_trig>> mappers_;
};

}  // namespace tl::editor
