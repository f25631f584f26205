/*
 * Shows a row of tab names and, below it, the objects of the selected page. On open the box takes
 * the visuals of its listed objects off the parent panel and creates its own for them, each tied
 * to a tab. Show then opens those of the selected tab and closes the others, and select switches
 * tabs through it. Drawing and hit testing share HeaderWidths, so a click lands on the name that
 * is seen.
 */
#include "editor/view/tab_box.h"

#include <algorithm>

#include "editor/skin/skin.h"
#include "editor/text/text_renderer.h"
#include "editor/view/panel_view.h"
#include "editor/visual/stored_rect.h"

namespace tl::editor {

namespace {

constexpr int32_t kHeaderHeight = 20;
constexpr Colour kSelectedText = 0xF0F0F0;
constexpr Colour kOtherText = 0x00F000;

// Empty entries are kept, so "A,,B" gives three tabs and an empty text gives one unnamed tab. The
// result therefore has at least one entry.
std::vector<std::string> SplitTabs(const std::string& list) {
    std::vector<std::string> tabs;
    size_t from = 0;
    for (;;) {
        const size_t comma = list.find(',', from);
        tabs.push_back(list.substr(from, comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return tabs;
}

}  // namespace

CTabBoxWnd::CTabBoxWnd(doc::CTabBox& box) : box_(box) {
    rect_ = StoredRect(box, kViewPanel).value_or(rect_);
    // The names are split here and not in open, so opening again does not read the caption anew.
    tabs_ = SplitTabs(box.caption.empty() ? std::string("TAB1,TAB2") : box.caption);
}

CTabBoxWnd::~CTabBoxWnd() {
    std::vector<CVisualOb*> all;
    // The pointers are copied out and both lists emptied before anything is deleted, so neither
    // list holds a dead visual during the teardown.
    for (const Item& item : items_) all.push_back(item.visual);
    items_.clear();
    shown_.clear();
    DestroyChildren(all);
}

int32_t CTabBoxWnd::tab_of(const CVisualOb* visual) const {
    for (const Item& item : items_)
        if (item.visual == visual) return item.tab;
    return -1;
}

void CTabBoxWnd::OpenItem(CVisualOb* visual) {
    // Opening comes first because a visual's open may set its rectangle from the stored one, which
    // would undo the shift. In a box at (100, 50) a visual stored at (120, 80) ends up at (20,
    // 30).
    visual->open();
    // Visuals place themselves in panel coordinates; here they sit in the box's.
    visual->set_rect(Offset(visual->get_rect(), -rect_.left, -rect_.top));
}

void CTabBoxWnd::open() {
    if (is_open()) return;
    set_rect(StoredRect(box_, kViewPanel).value_or(rect_));
    selected_ = 0;
    // The listed objects show here, not on the panel beside the box.
    if (parent_ != nullptr) {
        auto it = parent_->create_child_iterator();
        for (it->first(); !it->done();) {
            CVisualOb* v = it->current();
            const doc::CDocOb* object = v->get_document_object();
            const bool listed = v != this && object != nullptr &&
                                std::any_of(box_.pages.begin(), box_.pages.end(),
                                            [&](const doc::CTabBox::Page& p) { return p.object == object; });
            if (!listed) {
                it->next();
                continue;
            }
            // Removing already brings the iterator to the following child, so next is called only
            // for those kept. The visual is unlinked and has no parent before it is deleted, so
            // its destructor does not touch the list being walked. One not owned by the parent is
            // only detached.
            it->remove_current();
            v->set_parent(nullptr);
            v->close();
            if (v->flags() & kOwnedByParent) delete v;
        }
    }
    // Pages beyond the last tab show on the last one.
    const int32_t last = int32_t(tabs_.size()) - 1;
    for (const doc::CTabBox::Page& page : box_.pages) {
        // A box that lists itself would create itself again without end.
        if (page.object == nullptr || page.object == &box_) continue;
        CVisualOb* v = create_visual(*page.object, kViewPanel);
        if (v == nullptr) continue;
        v->set_flags(kOwnedByParent);
        v->set_parent(this);
        // With three tabs, page 5 goes to tab 2 and page -1 to tab 0.
        items_.push_back({v, std::clamp(page.page, 0, std::max(last, 0))});
    }
    // Must come before Show, which opens visuals only once the box itself is open.
    CPaintObject::open();
    Show();
}

void CTabBoxWnd::close() {
    std::vector<CVisualOb*> all;
    for (const Item& item : items_) all.push_back(item.visual);
    items_.clear();
    shown_.clear();
    DestroyChildren(all);
    CPaintObject::close();
    selected_ = -1;
}

void CTabBoxWnd::Show() {
    shown_.clear();
    for (const Item& item : items_) {
        // A negative selection hides nothing. Visuals of other tabs are closed but kept, so coming
        // back to a tab opens the same ones, and OpenItem places them again.
        const bool on = selected_ < 0 || item.tab == selected_;
        if (on) {
            shown_.push_back(item.visual);
            if (is_open() && !item.visual->is_open()) OpenItem(item.visual);
        } else if (item.visual->is_open()) {
            item.visual->close();
        }
    }
}

void CTabBoxWnd::select(int32_t tab) {
    if (tab < 0 || tab >= int32_t(tabs_.size()) || tab == selected_) return;
    selected_ = tab;
    Show();
    invalidate(get_client_rect());
}

std::vector<int32_t> CTabBoxWnd::HeaderWidths() {
    std::vector<int32_t> widths;
    const FontSpec font = get_font(get_font_info(get_skin(), "tabbox")).font;
    // Six pixels separate one name from the next; the font must be the one draw_self writes with.
    for (const std::string& tab : tabs_) widths.push_back(DefaultTextRenderer().Measure(font, tab).x + 6);
    return widths;
}

void CTabBoxWnd::draw_self(Canvas& canvas) {
    if (!is_open()) return;
    const std::vector<int32_t> widths = HeaderWidths();
    const TextState saved = begin_text(get_skin(), canvas, "tabbox", kAlignLeft | kAlignTop);
    int32_t x = 0;
    for (size_t i = 0; i < tabs_.size(); ++i) {
        canvas.text_state().colour = int32_t(i) == selected_ ? kSelectedText : kOtherText;
        canvas.text_out(x, 1, tabs_[i]);
        x += widths[i];
    }
    end_text(canvas, saved);
}

void CTabBoxWnd::handle_mouse_down(uint32_t flags, Point p) {
    if (p.y >= kHeaderHeight) return;
    // With widths 30 and 40, x = 30 picks the first tab, 31 to 70 the second, and 71 none.
    const std::vector<int32_t> widths = HeaderWidths();
    int32_t start = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        // Both ends belong to the span; a shared end goes to the left tab.
        if (p.x >= start && p.x <= start + widths[i]) {
            select(int32_t(i));
            return;
        }
        start += widths[i];
    }
}

}  // namespace tl::editor
