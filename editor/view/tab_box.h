// A tab box (CTabBoxWnd): a row of tab headers over the visuals of the
// objects it lists, of which only the selected tab's are open and shown.
// The tab names are its caption split at commas ("TAB1,TAB2" when empty).
#pragma once

#include <string>
#include <vector>

#include "document/model/panel_objects.h"
#include "editor/visual/visual_ob.h"

namespace tl::editor {

class CTabBoxWnd final : public CPaintObject {
public:
    explicit CTabBoxWnd(doc::CTabBox& box);
    ~CTabBoxWnd() override;

    doc::CDocOb* get_document_object() const override { return &box_; }
    // The visuals of the selected tab (all of them while none is selected).
    std::unique_ptr<GenericIterator> create_child_iterator() override {
        return std::make_unique<it_visual_ob_list>(shown_);
    }
    // Takes over the listed objects' visuals from the panel, makes its own
    // and opens those on the selected tab.
    void open() override;
    // Deletes its visuals; no tab is selected until it opens again.
    void close() override;
    void draw_self(Canvas& canvas) override;
    // A press on the header row (y below 20) selects the tab under it.
    void handle_mouse_down(uint32_t flags, Point p) override;

    int32_t selected() const { return selected_; }
    const std::vector<std::string>& tabs() const { return tabs_; }
    // Closes the old tab's visuals, opens the new one's; an index outside
    // the tabs is ignored.
    void select(int32_t tab);
    // The tab a visual is on (-1: not one of this box's).
    int32_t tab_of(const CVisualOb* visual) const;
    // Each tab's header width: its text's width in "tabbox" plus 6.
    std::vector<int32_t> HeaderWidths();

private:
    struct Item {
        CVisualOb* visual;
        int32_t tab;
    };
    void Show();
    void OpenItem(CVisualOb* visual);

    doc::CTabBox& box_;
    std::vector<std::string> tabs_;
    std::vector<Item> items_;
    std::vector<CVisualOb*> shown_;
    int32_t selected_ = 0;
};

}  // namespace tl::editor
