// One line of text on a panel (CMyTextLabel), and a module's title
// (CUGWndTitle), which follows the module's renames.
#pragma once

#include <string>

#include "document/model/module.h"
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

}  // namespace tl::editor
