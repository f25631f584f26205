// The drop-down list of an enumerated parameter (CMyCombobox): its entries'
// texts, the one whose value is the parameter's shown; choosing an entry
// sets the parameter from the entry's value.
//
// Until the window backends give it a native list it is windowless: it draws
// the chosen entry in a box with a drop mark, and a focused list takes Up
// and Down (the previous and next entry) as a closed native list does, which
// is how the headless panel and the tests choose entries.
//
// Threads: the user-interface thread.
#pragma once

#include <string>
#include <vector>

#include "editor/binding/param_watcher.h"
#include "editor/visual/visual_ob.h"
#include "registry/enum_list.h"

namespace tl::editor {

class CMyCombobox final : public CPaintObject, public ParamWatcher {
public:
    // characters: the width the list is sized for.
    CMyCombobox(doc::generic_parameter* parameter, int32_t characters);

    const std::vector<EnumItem>& items() const { return items_; }
    // The entry shown: the one whose value is the parameter's, else the first (-1 when empty).
    int32_t selection() const { return selection_; }
    // As the user's choice of an entry: the parameter takes its value.
    void choose(int32_t index);

    Point get_min_size() override;
    void draw_self(Canvas& canvas) override;
    void on_value_changed() override;
    void on_list_changed() override { on_value_changed(); }
    void handle_mouse_down(uint32_t flags, Point p) override { set_focus(); }
    void handle_key_down(int32_t key, int32_t repeat, uint32_t flags) override;

private:
    int32_t characters_;
    std::vector<EnumItem> items_;
    int32_t selection_ = -1;
};

}  // namespace tl::editor
