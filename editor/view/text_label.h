// One line of text on a panel (CMyTextLabel), and a module's title
// (CUGWndTitle), which follows the module's renames.
#pragma once

#include <string>

#include "document/model/module.h"
#include "editor/binding/control_mapper.h"
#include "editor/binding/param_watcher.h"
#include "editor/visual/visual_ob.h"

namespace tl::editor {

// Bound to a parameter (set_parameter), it shows the parameter's display text.
class CMyTextLabel : public CPaintObject, public ParamWatcher {
public:
    enum Style : uint32_t { kTransparent = 1, kShowsIcon = 2, kCentred = 8, kRightAligned = 0x10 };
    // Text colour that means "the font category's colour", taken at open.
    static constexpr Colour kCategoryColour = 0xFFFFFF;

    explicit CMyTextLabel(std::string text, std::string category = "control_label", uint32_t style = 0);

    const std::string& text() const { return text_; }
    void set_text(std::string text);
    void set_text_colour(Colour c) { colour_ = c; }
    void set_background_colour(Colour c) { background_ = c; }

    void open() override;
    void draw_self(Canvas& canvas) override;
    // The text's extent in the category's font; an empty text measures as
    // one space, so an empty label still takes a line.
    Point get_min_size() override;
    void on_value_changed() override;

protected:
    std::string text_;
    std::string category_;
    uint32_t style_;
    Colour colour_ = kCategoryColour;
    Colour background_ = 0xFF0000;
};

// A module's title: registered with the module, whose renames (code 10,
// data: a pointer to the new std::string) change the text.
class CUGWndTitle final : public CMyTextLabel {
public:
    CUGWndTitle(doc::CUG& module, std::string category, uint32_t style)
        : CMyTextLabel(module.title(), std::move(category), style), module_(module) {}
    doc::CDocOb* get_document_object() const override { return &module_; }
    void on_notify(doc::CDocOb& source, int32_t code, intptr_t data) override;
    // At least 6 pixels wide.
    Point get_min_size() override;

private:
    doc::CUG& module_;
};

// Text that acts as a button: a press sets the bound parameter to 1 (a
// toggle flips it) and its menu mapper to 1; the release sets both back to
// 0 unless toggling. The text shows in the "on" colour while the parameter
// is above 0.5.
class CMyTextButton final : public CMyTextLabel {
public:
    CMyTextButton(std::string text, Colour on, Colour off, bool toggle = false,
                  std::unique_ptr<control_mapper_bmc_menu> menu = nullptr);
    void on_value_changed() override;
    void handle_mouse_down(uint32_t flags, Point p) override;
    void handle_mouse_up(uint32_t flags, Point p) override;
    void handle_key_down(int32_t key, int32_t repeat, uint32_t flags) override;
    void handle_key_up(int32_t key, int32_t repeat, uint32_t flags) override;
    void on_command(int32_t id, Point) override {
        if (menu_) menu_->on_command(id);
    }
    Colour text_colour() const { return colour_; }

private:
    void Press();
    void Release();

    Colour on_;
    Colour off_;
    bool toggle_;
    std::unique_ptr<control_mapper_bmc_menu> menu_;
};

}  // namespace tl::editor
