// Displays that draw themselves: a module's picture (a scope trace, a
// spectrum, an editable curve, a keyboard) comes from a display object
// (hasOwnerDrawn) that the panel's window for it (CMyOwnerDrawn) asks to
// paint and hands its mouse, keys and context menu to.
//
// Threads: the user-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "document/model/module.h"
#include "editor/visual/visual_ob.h"

namespace tl::editor {

class CMyOwnerDrawn;

// The code with which a module asks its displays to repaint.
inline constexpr int32_t kNotifyDisplayRefresh = 28;

// What a self-drawing display does. Slots a display does not need do nothing.
class hasOwnerDrawn {
public:
    virtual ~hasOwnerDrawn() = default;
    // Left button pressed in the window (window coordinates).
    virtual void on_draw_mouse_down(CMyOwnerDrawn& window, uint32_t flags, Point p) {}
    // Left button released while the window holds the mouse.
    virtual void on_draw_mouse_up(CMyOwnerDrawn& window, uint32_t flags, Point p) {}
    // Mouse moved while the window holds the mouse.
    virtual void on_draw_mouse_move(CMyOwnerDrawn& window, uint32_t flags, Point p) {}
    // A key (Windows key code) while the window, or the panel for the keyboard receiver, has the keys.
    virtual void on_draw_key_down(CMyOwnerDrawn& window, int32_t key, int32_t repeat, uint32_t flags) {}
    virtual void on_draw_key_up(CMyOwnerDrawn& window, int32_t key, int32_t repeat, uint32_t flags) {}
    // Paints the whole window of the given size at the canvas's origin.
    virtual void draw(CMyOwnerDrawn& window, Canvas& canvas, Point size) = 0;
    // Entries of the window's context menu at p.
    virtual void add_draw_menu_items(CMyOwnerDrawn& window, std::vector<MenuEntry>& menu, Point p) {}
    // A command of those entries; false when it is not the display's.
    virtual bool on_draw_command(CMyOwnerDrawn& window, int32_t id, Point p) { return false; }
    // The window takes the keyboard focus when pressed (editors that take keys).
    virtual bool takes_focus() const { return false; }
    // The window's minimum size.
    virtual Point get_draw_size() const { return {100, 100}; }
    // A notification of the module the window watches (values, display data).
    virtual void on_module_notify(CMyOwnerDrawn& window, int32_t code, intptr_t data) {}
    // The window opened (after it registered with the module) or closes.
    virtual void on_open(CMyOwnerDrawn& window) {}
    virtual void on_close(CMyOwnerDrawn& window) {}
};

// The panel's window of a self-drawing display: windowless, it stretches to
// its grid cell, watches the module and repaints when the module refreshes
// (code 28), its value changes (31) or its engine hands over display data.
class CMyOwnerDrawn final : public CPaintObject {
public:
    CMyOwnerDrawn(doc::CUG& module, std::unique_ptr<hasOwnerDrawn> owner);
    ~CMyOwnerDrawn() override;

    hasOwnerDrawn& owner() const { return *owner_; }
    doc::CUG& module() const { return module_; }
    Point size() const { return {rect_.width(), rect_.height()}; }
    // The whole window needs painting.
    void repaint() { invalidate(get_client_rect()); }

    doc::CDocOb* get_document_object() const override { return &module_; }
    Point get_min_size() override { return owner_->get_draw_size(); }
    void open() override;
    void close() override;
    void on_notify(doc::CDocOb& source, int32_t code, intptr_t data) override;
    void draw_self(Canvas& canvas) override;
    // The display first, then the press takes the focus and the mouse.
    void handle_mouse_down(uint32_t flags, Point p) override;
    void handle_mouse_up(uint32_t flags, Point p) override;
    void handle_mouse_move(uint32_t flags, Point p) override;
    // The display first, then the key goes on as usual.
    void handle_key_down(int32_t key, int32_t repeat, uint32_t flags) override;
    void handle_key_up(int32_t key, int32_t repeat, uint32_t flags) override;
    // A display that takes the focus keeps Tab for itself.
    void handle_char(int32_t key, int32_t repeat, uint32_t flags) override;
    void add_context_menu_items(std::vector<MenuEntry>& menu, Point p) override;
    void on_command(int32_t id, Point p) override;

private:
    doc::CUG& module_;
    std::unique_ptr<hasOwnerDrawn> owner_;
};

}  // namespace tl::editor
