// The frame of one module on a panel (Ctl_Wnd): invisible on the panel, it
// holds a grid group into which the module puts its controls, and sits at
// the module's stored place with the group's minimum size.
#pragma once

#include <cstdint>
#include <string_view>

#include "document/model/module.h"
#include "editor/visual/groups.h"

namespace tl::editor {

class Ctl_Wnd final : public CBorder {
public:
    explicit Ctl_Wnd(doc::CUG& module);
    doc::CDocOb* get_document_object() const override { return &module_; }
    // Builds the module's controls into a fresh group, then takes the stored
    // place and the group's size.
    void open() override;

private:
    doc::CUG& module_;
};

// What every module shows in its frame before its own controls: its title
// (or a blank line when its "Show Title On Panel" plug says "0" on the panel),
// in the next row of the group.
void AddModuleTitle(doc::CUG& module, CGroup& group, int32_t view_kind);

// A plug's value as an integer (an "Appearance", a flag); fallback when the
// module has no such plug or its value is not a number.
int32_t PlugInteger(const doc::CUG& module, std::string_view name, int32_t fallback);

// A module's controls for its frame's group.
void create_gui(doc::CUG& module, CGroup& group, int32_t view_kind);

}  // namespace tl::editor
