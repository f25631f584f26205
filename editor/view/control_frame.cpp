/*
 * Hosts one control for a stored control object and ties it to module features while open. open
 * creates the control from the object's setting, places it, then turns the stored bindings into
 * mappers kept in mappers_; close undoes this. The frame must already be under a CMyView when
 * opened, since the features are found by walking up the parents; otherwise the control stays
 * unconnected.
 */
#include "editor/view/control_frame.h"

#include "editor/controls/bitmap_control2.h"
#include "editor/view/panel_view.h"
#include "editor/view/push_button.h"
#include "editor/visual/stored_rect.h"

namespace tl::editor {

control_frame::control_frame(doc::control_ob& object) : object_(object) {
    flags_ |= kHitChildrenOutsideLayout;
    rect_ = StoredRect(object, kViewPanel).value_or(rect_);
}

control_frame::~control_frame() {
    close();
    std::vector<CVisualOb*> child;
    if (child_ != nullptr) child.push_back(child_);
    // Cleared before the control is destroyed, so child_ does not point at a dead object
    // meanwhile.
    child_ = nullptr;
    DestroyChildren(child);
}

void control_frame::set_rect(const Rect& r) {
    CPaintObject::set_rect(r);
    if (child_ != nullptr) child_->set_rect(AtOrigin(r));
}

ModuleFeatures* control_frame::Features() const {
    for (CVisualOb* v = parent(); v != nullptr; v = v->parent())
        if (auto* root = dynamic_cast<CMyView*>(v)) return &root->features();
    return nullptr;
}

void control_frame::open() {
    if (is_open()) return;
    CVisualOb* control = nullptr;
    has_control_properties* properties = nullptr;
    switch (object_.setting) {
        case kBitmap: {
            auto* c = new CMyBmpCtrl2();
            control = c, properties = c;
            break;
        }
        case kButton: {
            auto* c = new CMyButton("");
            control = c, properties = c;
            break;
        }
        case kBitmapTinted: {
            auto* c = new CMyBmpCtrlTinted();
            control = c, properties = c;
            break;
        }
        // Another setting leaves the frame without a control, but it still opens.
        default:
            break;
    }
    if (control != nullptr) {
        control->set_flags(kOwnedByParent);
        child_ = control;
        control->set_parent(this);
        control->set_rect(AtOrigin(rect_));
        if (ModuleFeatures* features = Features())
            for (const doc::control_ob::Binding& b : object_.bindings) {
                auto* source = dynamic_cast<doc::CDocOb*>(b.object);
                if (source == nullptr) continue;
                generic_feature* feature = features->feature_of(*source, b.values[0]);
                const std::optional<has_control_properties::Property> property = properties->get_property(b.values[1]);
                // An unresolved feature or property drops just this binding; the rest are still
                // tried.
                if (feature == nullptr || !property) continue;
                if (auto mapper = ConnectProperty(property->control, feature, b.values[2]))
                    mappers_.push_back(std::move(mapper));
            }
    }
    // Comes last, so that create_child_iterator already yields the finished control.
    CPaintObject::open();
}

void control_frame::close() {
    if (!is_open()) return;
    // Closing deletes the owned control, which detaches its properties.
    CPaintObject::close();
    // Without this the destructor would destroy the control a second time.
    child_ = nullptr;
    mappers_.clear();
}

}  // namespace tl::editor
