// The panel of a patch: the panel root of a container (CMyView) with the
// visuals of the container's objects, under the view (the root of the
// visual tree, which owns the window). Until the window backends exist the
// view paints into a canvas it is handed, which is also how the panel is
// rendered headless.
#pragma once

#include <chrono>
#include <optional>

#include <memory>
#include <vector>

#include "document/model/container.h"
#include "document/model/document.h"
#include "editor/binding/module_features.h"
#include "editor/visual/visual_ob.h"

namespace tl::editor {

// The panel root of one container: the background image, tiled (or drawn
// once when its descriptor says "tiled f..."), under the container's visuals.
class CMyView final : public CPaintObject {
public:
    explicit CMyView(doc::CContainer& container);
    ~CMyView() override;

    doc::CDocOb* get_document_object() const override { return &container_; }
    std::unique_ptr<GenericIterator> create_child_iterator() override {
        return std::make_unique<it_visual_ob_list>(children_);
    }
    // The container's skin on the panel.
    const doc::SkinInfo* get_skin() const override;
    Point get_min_size() override { return {3000, 3000}; }
    // Loads the background, then opens the children.
    void open() override;
    void draw_self(Canvas& canvas) override;
    // From the container: 4 repaints; 14 rebuilds, 16 removes and 17 adds the
    // visual of the object in the data; 20 (the skin changed) reloads the
    // background and reopens every open child.
    void on_notify(doc::CDocOb& source, int32_t code, intptr_t data) override;
    // The features of this panel's modules that free controls attach to.
    ModuleFeatures& features() { return features_; }

    // Two presses on the bare panel less than 200 ms apart show the About box.
    void handle_mouse_down(uint32_t flags, Point p) override;
    // "About..." when the patch has an information text.
    void add_context_menu_items(std::vector<MenuEntry>& menu, Point p) override;
    void on_command(int32_t id, Point p) override;

private:
    CVisualOb* VisualOf(const doc::CDocOb* object) const;
    // The document the container belongs to (its top container holds it).
    const doc::CTonelatheDocBase* Document() const;

    doc::CContainer& container_;
    ModuleFeatures features_;
    std::vector<CVisualOb*> children_;
    const doc::CSkinBitmap* background_ = nullptr;
    std::optional<std::chrono::steady_clock::time_point> last_press_;
};

// The visual of a document object for a view kind, or null when the object
// shows nothing there: panel group boxes, tab boxes, sub-panels, module
// frames and free controls.
CVisualOb* create_visual(doc::CDocOb& object, int32_t view_kind);

// The panel root of a container with the visuals of its objects (owned),
// not yet open, under the parent.
CMyView* CreatePanelRoot(doc::CContainer& container, CVisualOb* parent);

// The view: root of the visual tree and owner of the window. On the panel
// it answers view kind 128, the skin "default", and the patch container as
// its document object; its one child is the container's panel root.
class CTonelatheViewBase final : public CWndOb {
public:
    explicit CTonelatheViewBase(doc::CContainer* container);
    ~CTonelatheViewBase() override;

    int32_t get_view_kind() const override { return kViewPanel; }
    const doc::SkinInfo* get_skin() const override;
    doc::CDocOb* get_document_object() const override { return container_; }
    std::unique_ptr<GenericIterator> create_child_iterator() override {
        return std::make_unique<it_visual_ob_single>(child_);
    }
    Point get_min_size() override { return child_ ? child_->get_min_size() : Point{10, 10}; }
    // The child first, then the view.
    void set_rect(const Rect& r) override;
    // Builds the container's visuals and opens them.
    void open() override;

    CVisualOb* child() const { return child_; }
    EngineLink* get_engine_link() const override { return engine_link_; }
    // Before open: the engine the panel's visuals talk to.
    void set_engine_link(EngineLink* link) { engine_link_ = link; }

protected:
    InputState* own_input_state() override { return &input_; }

private:
    // The panel root of the container with the visuals of its objects.
    CVisualOb* create_visuals();

    doc::CContainer* container_;
    CVisualOb* child_ = nullptr;
    EngineLink* engine_link_ = nullptr;
    InputState input_;
};

// Draws the patch's panel at its stored size into a surface of at least
// that size: the view is built, opened, painted and closed again. False
// when the document holds no patch container or has no panel size.
bool RenderPanel(const doc::CTonelatheDocBase& document, const SurfaceView& surface);

}  // namespace tl::editor
