/*
 * Runs the tree of visuals through the iterators that create_child_iterator() hands out: adding,
 * opening, closing, hit testing, focus and painting all walk children this way. Children lie
 * topmost first, so hit tests walk forward and painting walks backward. Opening registers a visual
 * with its document object, whose notifications then reach on_notify(); closing undoes that.
 * Invalidated areas climb parent by parent, shifted into each one's coordinates, until a window
 * collects them, and paint_window() draws back down. Focus, mouse capture and key receiver sit in
 * the InputState of the nearest ancestor that keeps one.
 */
#include "editor/visual/visual_ob.h"

#include <algorithm>
#include <limits>

#include "editor/visual/stored_rect.h"

namespace tl::editor {

namespace {

// Every input state alive (user-interface thread only), so that a visual
// that goes away, linked or not, is cleared from each.
std::vector<InputState*>& LiveInputStates() {
    static std::vector<InputState*> states;
    return states;
}

InputState& SharedInputState() {
    // The constructor of this state calls LiveInputStates(), so that list is finished first and
    // destroyed later, and the destructor can still erase itself from it.
    static InputState state;
    return state;
}

}  // namespace

// --- Iterators ---------------------------------------------------------------

CVisualOb* it_visual_ob_list::remove_current() {
    if (done()) return nullptr;
    CVisualOb* child = list_[size_t(i_)];
    // The index stays put and now names the following child, so a loop that removes must not call
    // next() as well.
    list_.erase(list_.begin() + i_);
    return child;
}

bool it_visual_ob_list::find(const CVisualOb* child) {
    const auto it = std::find(list_.begin(), list_.end(), child);
    // A miss leaves the index at the list's size, which done() reports as finished.
    i_ = it == list_.end() ? int64_t(list_.size()) : int64_t(it - list_.begin());
    return it != list_.end();
}

void it_visual_ob_list::insert_front(CVisualOb* child) {
    list_.insert(list_.begin(), child);
    if (i_ >= 0) ++i_;
}

void it_visual_ob_list::insert_before(CVisualOb* child) {
    // A walk past either end appends and stays finished. Otherwise the index steps over the new
    // child: at index 1 of [A, B], inserting X gives [A, X, B] and index 2, still on B.
    if (done()) {
        list_.push_back(child);
        i_ = int64_t(list_.size());
        return;
    }
    list_.insert(list_.begin() + i_, child);
    ++i_;
}

CVisualOb* it_visual_ob_single::remove_current() {
    if (done()) return nullptr;
    CVisualOb* child = slot_;
    slot_ = nullptr;
    at_ = 1;
    return child;
}

bool it_visual_ob_single::find(const CVisualOb* child) {
    // An empty slot never matches, not even a search for null.
    at_ = slot_ != nullptr && slot_ == child ? 0 : 1;
    return at_ == 0;
}

// --- CVisualOb ---------------------------------------------------------------

CVisualOb::CVisualOb() = default;

CVisualOb::~CVisualOb() {
    // The parent must still be alive here. Code that deletes a child it has already taken out
    // clears parent_ first, which skips this search.
    if ((flags_ & kUnlinkOnDestroy) && parent_ != nullptr) {
        auto it = parent_->create_child_iterator();
        if (it->find(this)) it->remove_current();
    }
    if (registered_with_ != nullptr) registered_with_->notifier().remove(this);
    for (InputState* state : LiveInputStates()) {
        if (state->focused == this) state->focused = nullptr;
        if (state->capturing == this) state->capturing = nullptr;
        if (state->keyboard_receiver == this) state->keyboard_receiver = nullptr;
    }
}

InputState& CVisualOb::input_state() {
    // The nearest state wins, beginning with this visual itself, so the answer changes when the
    // visual is linked into another tree.
    for (CVisualOb* v = this; v != nullptr; v = v->parent_)
        if (InputState* state = v->own_input_state()) return *state;
    return SharedInputState();
}

void CVisualOb::DestroyChildren(std::vector<CVisualOb*>& children) {
    std::vector<CVisualOb*> doomed;
    // Swapping leaves the caller's list empty before the first delete, so nothing reached from a
    // child's destructor finds a half-deleted list.
    doomed.swap(children);
    for (CVisualOb* child : doomed) {
        child->parent_ = nullptr;
        if (child->flags_ & kOwnedByParent) delete child;
    }
}

void CVisualOb::on_notify(doc::CDocOb& source, int32_t code, intptr_t data) {
    if (&source != registered_with_ && &source != get_document_object()) return;
    switch (code) {
        case doc::kNotifyObjectGone:
            // The object's notifier is going away with it.
            registered_with_ = nullptr;
            break;
        case doc::kNotifyRaise:
            if (parent_ != nullptr) {
                // add_child() does not unlink, so the visual is taken out first and then sorted in
                // again, in front of siblings of equal z-order. The parent is held in a local for
                // both steps.
                CVisualOb* parent = parent_;
                auto it = parent->create_child_iterator();
                if (it->find(this)) it->remove_current();
                parent->add_child(this, true);
            }
            raise_to_top();
            break;
        case doc::kNotifyRectChanged:
            if (data == get_view_kind())
                if (const std::optional<Rect> r = StoredRect(source, int32_t(data))) set_rect(*r);
            break;
        default:
            break;
    }
}

std::string CVisualOb::get_tooltip_text() const {
    if ((flags_ & kToolTipFromParent) && parent_ != nullptr) return parent_->get_tooltip_text();
    return {};
}

std::unique_ptr<GenericIterator> CVisualOb::create_child_iterator() { return std::make_unique<it_visual_ob_list_empty>(); }

void CVisualOb::on_key_down(int32_t key, int32_t repeat, uint32_t flags) {
    // The receiver usually ends up here too for keys it does not handle; the comparison with this
    // stops it from forwarding to itself without end.
    CVisualOb* receiver = keyboard_receiver();
    if (receiver != nullptr && receiver != this) receiver->on_key_down(key, repeat, flags);
}

void CVisualOb::on_key_up(int32_t key, int32_t repeat, uint32_t flags) {
    CVisualOb* receiver = keyboard_receiver();
    if (receiver != nullptr && receiver != this) receiver->on_key_up(key, repeat, flags);
}

void CVisualOb::on_kill_focus() {
    InputState& state = input_state();
    if (state.focused == this) state.focused = nullptr;
}

Point CVisualOb::to_window_coords(Point p) const {
    if (parent_ == nullptr) return p;
    // The root's own offset is not added. Point (1,1) of a visual at (10,20), inside one at (5,5)
    // under the root, becomes (11,21) and then (16,26).
    return parent_->to_window_coords({p.x + rect_.left, p.y + rect_.top});
}

void CVisualOb::capture_mouse() {
    // Ancestors run first and each base call stores itself, so this later assignment leaves the
    // innermost visual as the one capturing.
    if (parent_ != nullptr) parent_->capture_mouse();
    input_state().capturing = this;
}

void CVisualOb::release_mouse() {
    InputState& state = input_state();
    if (state.capturing == this) state.capturing = nullptr;
}

void CVisualOb::on_mouse_up(uint32_t, Point) { release_mouse(); }

void CVisualOb::on_command(int32_t id, Point p) {
    if (parent_ != nullptr) parent_->on_command(id, {p.x + rect_.left, p.y + rect_.top});
}

void CVisualOb::redraw_child_now(CVisualOb* child) {
    if (parent_ != nullptr) parent_->redraw_child_now(child);
}

void CVisualOb::raise_to_top() {
    auto it = create_child_iterator();
    for (it->first(); !it->done(); it->next()) it->current()->raise_to_top();
}

void CVisualOb::set_focus() {
    InputState& state = input_state();
    if (state.focused == this) return;
    // The old holder is told while it is still recorded as focused; its base handler clears the
    // field only in that case.
    if (state.focused != nullptr) state.focused->on_kill_focus();
    state.focused = this;
}

void CVisualOb::move_by(int32_t dx, int32_t dy) {
    auto it = create_child_iterator();
    // Rectangles are relative to the parent, so rect_ needs no change when an ancestor moves; the
    // call is only passed on for overrides that care.
    for (it->first(); !it->done(); it->next()) it->current()->move_by(dx, dy);
}

void CVisualOb::close() {
    if (!is_open()) return;
    auto it = create_child_iterator();
    // The step is missing from the loop header because remove_current() already moves on to the
    // next child. Children not owned stay linked, so a later open() reaches them again.
    for (it->first(); !it->done();) {
        CVisualOb* child = it->current();
        if (child->flags_ & kOwnedByParent) {
            it->remove_current();
            child->parent_ = nullptr;
            delete child;
        } else {
            child->close();
            it->next();
        }
    }
    flags_ &= ~kOpen;
    if (registered_with_ != nullptr) {
        registered_with_->notifier().remove(this);
        registered_with_ = nullptr;
    }
}

void CVisualOb::open() {
    flags_ |= kOpen;
    // The null test on registered_with_ keeps a repeated open() from adding the visual to the
    // notifier twice.
    if (doc::CDocOb* ob = get_document_object(); ob != nullptr && registered_with_ == nullptr) {
        ob->notifier().add(this);
        registered_with_ = ob;
    }
    auto it = create_child_iterator();
    for (it->first(); !it->done();) {
        CVisualOb* child = it->current();
        if (!child->is_open()) {
            child->open();
            // Opening may take siblings away (a tab box takes the visuals it
            // shows), which moves the others in the list: find the child again.
            if (!it->find(child)) {
                // The child itself has left the list, so the position is lost. Starting over is
                // cheap, since children already open are skipped.
                it->first();
                continue;
            }
        }
        it->next();
    }
}

bool CVisualOb::hit_test(Point p) {
    if (!Contains(get_client_rect(), p)) return false;
    // Without a flag that defers to the children, being inside the rectangle is enough.
    // kHitChildrenOutsideLayout defers only while the layout is not editable.
    if (!(flags_ & kHitChildren) && (!(flags_ & kHitChildrenOutsideLayout) || is_layout_editable())) return true;
    auto it = create_child_iterator();
    for (it->first(); !it->done(); it->next()) {
        CVisualOb* child = it->current();
        const Rect r = child->get_rect();
        if (child->hit_test({p.x - r.left, p.y - r.top})) return true;
    }
    return false;
}

// With z-orders [100, 100, 1], a new child of 100 goes to index 0 at the front or index 2 at the
// back, and one of 1 goes to index 2 or 3.
void CVisualOb::add_child(CVisualOb* child, bool at_front) {
    auto it = create_child_iterator();
    const int32_t z = child->get_z_order();
    it->first();
    if (at_front) {
        // Before the first child that is not above it.
        while (!it->done() && it->current()->get_z_order() > z) it->next();
    } else {
        // After the last child that is not below it.
        while (!it->done() && it->current()->get_z_order() >= z) it->next();
    }
    it->insert_before(child);
    child->parent_ = this;
}

// This visual is not hit-tested itself and is the answer when no child is hit. Each level rewrites
// p: (50,40) over a child at (30,10) continues as (20,30).
CVisualOb* CVisualOb::find_target(Point p, Point* local) {
    CVisualOb* target = this;
    for (bool descended = true; descended;) {
        descended = false;
        auto it = target->create_child_iterator();
        for (it->first(); !it->done(); it->next()) {
            CVisualOb* child = it->current();
            const Rect r = child->get_rect();
            const Point q{p.x - r.left, p.y - r.top};
            if (child->hit_test(q)) {
                target = child;
                p = q;
                descended = true;
                break;
            }
        }
    }
    if (local != nullptr) *local = p;
    return target;
}

Point CVisualOb::convert_to(const CVisualOb& other, Point p) const {
    // Both origins are taken to root coordinates, and their difference shifts the point; this
    // holds only when the two visuals share a root.
    const Point a = to_window_coords({0, 0}), b = other.to_window_coords({0, 0});
    return {p.x + a.x - b.x, p.y + a.y - b.y};
}

void CVisualOb::focus_into(bool forward) {
    CVisualOb* best = nullptr;
    auto it = create_child_iterator();
    for (it->first(); !it->done(); it->next()) {
        CVisualOb* c = it->current();
        // A negative tab index keeps a child out of the focus order. With no candidate left the
        // recursion ends and this visual takes the focus.
        if (c->tab_index_ < 0) continue;
        if (best == nullptr || (forward ? c->tab_index_ < best->tab_index_ : c->tab_index_ > best->tab_index_)) best = c;
    }
    if (best != nullptr)
        best->focus_into(forward);
    else
        set_focus();
}

// Among siblings 0, 1 and 2, going forward from 1 picks 2, the nearest index beyond. From 2
// nothing is beyond, so the search climbs if the parent has a tab index and a parent of its own,
// and otherwise wraps to 0. A visual without a parent keeps things as they are.
void CVisualOb::move_focus(bool forward) {
    CVisualOb* level = this;  // the visual whose siblings are searched
    while (level->parent_ != nullptr) {
        CVisualOb* parent = level->parent_;
        CVisualOb* best = nullptr;
        auto it = parent->create_child_iterator();
        for (it->first(); !it->done(); it->next()) {
            CVisualOb* c = it->current();
            if (c == level || c->tab_index_ < 0) continue;
            const bool beyond = forward ? c->tab_index_ > level->tab_index_ : c->tab_index_ < level->tab_index_;
            if (beyond && (best == nullptr || (forward ? c->tab_index_ < best->tab_index_ : c->tab_index_ > best->tab_index_)))
                best = c;
        }
        if (best != nullptr) {
            best->focus_into(forward);
            return;
        }
        if (parent->tab_index_ >= 0 && parent->parent_ != nullptr) {
            level = parent;
            continue;
        }
        // Nothing left in that direction: wrap within the last level searched.
        CVisualOb* wrap = nullptr;
        // The starting visual is not excluded here, so a lone tab stop gets the focus back.
        for (it->first(); !it->done(); it->next()) {
            CVisualOb* c = it->current();
            if (c->tab_index_ < 0) continue;
            if (wrap == nullptr || (forward ? c->tab_index_ < wrap->tab_index_ : c->tab_index_ > wrap->tab_index_)) wrap = c;
        }
        if (wrap != nullptr) wrap->focus_into(forward);
        return;
    }
}

InputState::InputState() { LiveInputStates().push_back(this); }

InputState::~InputState() { std::erase(LiveInputStates(), this); }

// --- CWndOb --------------------------------------------------------------------

void CWndOb::draw_background(Canvas& canvas) { canvas.fill_rect(get_client_rect(), Rgb(255, 255, 255)); }

void CWndOb::redraw_child_now(CVisualOb* child) {
    if (child == nullptr) return;
    // The child may be several levels down, so its origin is converted to this window's
    // coordinates rather than read from its rectangle.
    const Point at = child->convert_to(*this, {0, 0});
    invalidate(Offset(child->get_client_rect(), at.x, at.y));
}

void CWndOb::paint_window(Canvas& canvas) {
    draw_background(canvas);
    PaintChildren(*this, canvas);
}

// --- CPaintObject ----------------------------------------------------------------

void PaintChildren(CVisualOb& parent, Canvas& canvas) {
    auto it = parent.create_child_iterator();
    for (it->last(); !it->done(); it->previous()) {
        CVisualOb* child = it->current();
        const Rect r = child->get_rect();
        // Visibility is tested before the origin moves, because r is in the parent's coordinates.
        // The offset is taken back after painting so the next sibling starts from the same origin.
        if (!canvas.rect_visible(r)) continue;
        canvas.offset_origin(r.left, r.top);
        child->paint(canvas);
        canvas.offset_origin(-r.left, -r.top);
    }
}

void CPaintObject::paint(Canvas& canvas) {
    draw_self(canvas);
    PaintChildren(*this, canvas);
}

void CPaintObject::invalidate(const Rect& r) {
    // A closed visual stops the request here, so nothing above it is marked for painting.
    if (is_open() && parent_ != nullptr) parent_->invalidate(Offset(r, rect_.left, rect_.top));
}

void CPaintObject::set_rect(const Rect& r) {
    if (r == rect_) return;
    // Must come before rect_ changes, since invalidate() uses rect_ to place the area in the
    // parent; the call at the end covers the new place. A pure resize gives dx and dy of 0 and
    // leaves the children alone.
    invalidate(get_client_rect());
    const int32_t dx = r.left - rect_.left, dy = r.top - rect_.top;
    rect_ = r;
    if (dx != 0 || dy != 0) {
        auto it = create_child_iterator();
        for (it->first(); !it->done(); it->next()) it->current()->move_by(dx, dy);
    }
    invalidate(get_client_rect());
}

void CPaintObject::open() {
    // The order matters: invalidate() does nothing until kOpen is set. close() invalidates first
    // for the same reason.
    CVisualOb::open();
    invalidate(get_client_rect());
}

void CPaintObject::close() {
    invalidate(get_client_rect());
    CVisualOb::close();
}

void CPaintObject::on_notify(doc::CDocOb& source, int32_t code, intptr_t data) {
    // For a visual that is not focusable these two codes go on to the base, which ignores them.
    if ((code == doc::kNotifySelectionChanged || code == doc::kNotifyFocusRepaint) && (flags_ & kFocusable))
        invalidate(get_client_rect());
    else
        CVisualOb::on_notify(source, code, data);
}

void CPaintObject::handle_char(int32_t key, int32_t repeat, uint32_t flags) {
    if (key == kKeyTab)
        move_focus((flags & kKeyShift) == 0);
    else if (key == kKeyEnter)
        move_focus(true);
    else
        CVisualOb::on_char(key, repeat, flags);
}

}  // namespace tl::editor
