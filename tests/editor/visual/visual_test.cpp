// The visual tree: grid and free layout, z-order, hit tests and paint
// order, notifiers, keyboard focus order, coordinates and ownership.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/model/panel_objects.h"
#include "editor/visual/groups.h"
#include "editor/visual/visual_ob.h"

namespace tl::editor {
namespace {

// A windowless visual with a child list that logs its drawing and its end.
class Probe : public CPaintObject {
public:
    explicit Probe(std::string name, Point min = {10, 10}, int32_t z = kZNormal) : name_(std::move(name)), min_(min), z_(z) {}
    // The child list is a member of this class and is gone once the base destructor runs, so the
    // children have to be dealt with here.
    ~Probe() override {
        DestroyChildren(children_);
        if (deaths != nullptr) ++*deaths;
    }
    // The only way to the private child list for the base class: add_child sorts through this
    // iterator, and names() then reads the result.
    std::unique_ptr<GenericIterator> create_child_iterator() override { return std::make_unique<it_visual_ob_list>(children_); }
    void draw_self(Canvas&) override {
        if (log != nullptr) log->push_back(name_);
    }
    Point get_min_size() override { return min_; }
    int32_t get_z_order() const override { return z_; }
    // Asks up the tree until the root, which has no parent, answers kViewPanel. The answer decides
    // which view's rectangle changes a probe follows.
    int32_t get_view_kind() const override { return parent_ ? parent_->get_view_kind() : kViewPanel; }
    doc::CDocOb* get_document_object() const override { return object; }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        // The cast is unchecked and holds because the tests that ask for names give their root
        // nothing but probes.
        for (CVisualOb* c : children_) out.push_back(static_cast<Probe*>(c)->name_);
        return out;
    }

    // The three pointers are optional. Left null, a probe neither logs nor counts and follows no
    // document object.
    std::vector<std::string>* log = nullptr;
    int* deaths = nullptr;
    doc::CDocOb* object = nullptr;

private:
    std::string name_;
    Point min_;
    int32_t z_;
    std::vector<CVisualOb*> children_;
};

// The minimum size equals the rectangle's size, so both agree from the start. With at_front the
// child goes ahead of its equals in z-order, but not ahead of a nearer layer.
Probe* Child(Probe& parent, const std::string& name, Rect r, int32_t z = kZNormal, bool at_front = false) {
    auto* p = new Probe(name, {r.width(), r.height()}, z);
    p->set_rect(r);
    // Hands the probe to the parent, which deletes it; the returned pointer is only for looking
    // and ends with the parent or its close.
    p->set_flags(kOwnedByParent);
    parent.add_child(p, at_front);
    return p;
}

TEST(GridLayoutTest, CellsRowsAndSpareSize) {
    struct Item {
        Point min;
        int32_t row, column;
        uint32_t flags;
        Rect expected;
    };
    struct Case {
        const char* what;
        Rect given;
        Rect expected_rect;
        std::vector<Item> items;
    };
    // Each column adds its gap of 2 and each row its gap of 4, the last ones included: rows of 10
    // and 14 need 10 + 4 + 14 + 4 = 32. In the stretching case 100 less the minimum of 54 leaves
    // 46, which widens the first column from 20 to 66 and starts the second at 68. Centring halves
    // what is left over: an item of 10 in a column of 30 starts at 10.
    const Case cases[] = {
        {"no spare size: every item at its minimum",
         {0, 0, 32, 32},
         {0, 0, 32, 32},
         {{{30, 10}, 0, 0, 0, {0, 0, 30, 10}}, {{20, 14}, 1, 0, 0, {0, 14, 20, 28}}}},
        {"narrower than the minimum: widened, never shrunk",
         {5, 5, 6, 6},
         {5, 5, 37, 37},
         {{{30, 10}, 0, 0, 0, {0, 0, 30, 10}}, {{20, 14}, 1, 0, 0, {0, 14, 20, 28}}}},
        {"spare width to the stretching column",
         {0, 0, 100, 14},
         {0, 0, 100, 14},
         {{{20, 10}, 0, 0, kStretchWidth, {0, 0, 66, 10}}, {{30, 10}, 0, 1, 0, {68, 0, 98, 10}}}},
        {"spare height to the stretching row, items centred vertically",
         {0, 0, 32, 50},
         {0, 0, 32, 50},
         {{{30, 10}, 0, 0, kStretchHeight, {0, 0, 30, 28}}, {{20, 14}, 1, 0, 0, {0, 32, 20, 46}}}},
        {"centred in a wider column",
         {0, 0, 10, 10},
         {0, 0, 32, 30},
         {{{10, 10}, 0, 0, kCentreInCell, {10, 0, 20, 10}}, {{30, 12}, 1, 0, 0, {0, 14, 30, 26}}}},
        {"a short item centred in a tall row",
         {0, 0, 10, 10},
         {0, 0, 44, 24},
         {{{20, 10}, 0, 0, 0, {0, 5, 20, 15}}, {{20, 20}, 0, 1, 0, {22, 0, 42, 20}}}},
        {"two items in one cell: both at its origin",
         {0, 0, 10, 10},
         {0, 0, 42, 14},
         {{{20, 10}, 0, 0, 0, {0, 0, 20, 10}}, {{40, 10}, 0, 0, 0, {0, 0, 40, 10}}}},
        {"an empty row still takes its gap",
         {0, 0, 10, 10},
         {0, 0, 12, 32},
         {{{10, 10}, 0, 0, 0, {0, 0, 10, 10}}, {{10, 10}, 2, 0, 0, {0, 18, 10, 28}}}},
    };
    for (const Case& c : cases) {
        CGroup group;  // gaps: 2 between columns, 4 between rows
        std::vector<Probe*> probes;
        for (const Item& item : c.items) {
            auto* p = new Probe("item", item.min);
            p->set_flags(item.flags);
            group.add_item(p, item.row, item.column);
            probes.push_back(p);
        }
        // Setting the rectangle runs the layout, so the items have to be added before it.
        group.set_rect(c.given);
        EXPECT_EQ(group.get_rect(), c.expected_rect) << c.what;
        // Item rectangles are relative to the group: in the second case the group stands at (5,
        // 5), yet its first item is at (0, 0).
        for (size_t i = 0; i < probes.size(); ++i) EXPECT_EQ(probes[i]->get_rect(), c.items[i].expected) << c.what << " item " << i;
    }
}

TEST(GridLayoutTest, RemovingAChildForgetsItsCell) {
    CGroup group;
    // Without gaps the minimum is the plain sum of the cells: 50 wide, and 10 + 10 high.
    group.set_gaps(0, 0);
    auto* wide = new Probe("wide", {50, 10});
    group.add_item(new Probe("a", {10, 10}), 0, 0);
    group.add_item(wide, 1, 0);
    EXPECT_EQ(group.next_row(), 2);
    EXPECT_EQ(group.get_min_size(), (Point{50, 20}));
    auto it = group.create_child_iterator();
    ASSERT_TRUE(it->find(wide));
    // Removing unlinks the child and gives it back alive, so the test deletes it. With its cell
    // forgotten the column shrinks from 50 to 10 and the second row disappears.
    EXPECT_EQ(it->remove_current(), wide);
    delete wide;
    EXPECT_EQ(group.get_min_size(), (Point{10, 10}));
}

TEST(FreeLayoutTest, SizeReachesTheFarthestChildAndNormalisingMovesThemHome) {
    GroupLoose group;
    auto* a = new Probe("a", {10, 10});
    auto* b = new Probe("b", {20, 5});
    a->set_rect({-10, 5, 0, 15});
    b->set_rect({30, -4, 31, -3});
    a->set_flags(kOwnedByParent);
    b->set_flags(kOwnedByParent);
    group.add_child(a, false);
    group.add_child(b, false);
    // Measured from the origin with minimum sizes: b reaches 30 + 20 = 50 to the right and a
    // reaches 5 + 10 = 15 down. What lies left of or above the origin adds nothing.
    EXPECT_EQ(group.get_min_size(), (Point{50, 15}));
    group.set_rect({0, 0, 50, 15});
    EXPECT_EQ(b->get_rect(), (Rect{30, -4, 50, 1}));  // given its minimum size where it stands
    // Moves the children together so that the smallest left and top become 0. Those are -10 and -4
    // here, so each child shifts by (10, 4) and their distances stay the same.
    group.normalise();
    EXPECT_EQ(a->get_rect(), (Rect{0, 9, 10, 19}));
    EXPECT_EQ(b->get_rect(), (Rect{40, 0, 60, 5}));
}

TEST(BorderTest, GroupFillsTheFrameLessTheEdge) {
    struct Frame : CBorder {
        explicit Frame(CVisualOb* group) {
            child_ = group;
            group->set_parent(this);
        }
    };
    auto* group = new CGroup();
    group->set_flags(kOwnedByParent);
    group->set_gaps(0, 0);
    group->add_item(new Probe("content", {40, 20}), 0, 0);
    Frame frame(group);
    // The plain edge takes one pixel from each dimension: 40 + 1 and 20 + 1.
    EXPECT_EQ(frame.get_min_size(), (Point{41, 21}));
    frame.set_rect({10, 10, 20, 20});
    // The 10 by 10 rectangle is below the minimum, so the frame grows to 41 by 21 and keeps its
    // left and top.
    EXPECT_EQ(frame.get_rect(), (Rect{10, 10, 51, 31}));
    EXPECT_EQ(group->get_rect(), (Rect{0, 0, 40, 20}));
    frame.set_flags(kResizable);  // a 3-pixel edge
    frame.set_rect({0, 0, 100, 60});
    // The group stays at the frame's origin, so the edge comes off the right and bottom: 100 - 3
    // and 60 - 3.
    EXPECT_EQ(group->get_rect(), (Rect{0, 0, 97, 57}));
}

TEST(VisualTreeTest, ChildrenStaySortedByZOrderAndPaintBackToFront) {
    std::vector<std::string> log;
    Probe root("root", {100, 100});
    root.set_rect({0, 0, 100, 100});
    Probe* box = Child(root, "box", {0, 0, 100, 100}, kZPanelBox, true);
    Probe* a = Child(root, "a", {10, 10, 20, 20});
    Child(root, "b", {30, 10, 40, 20}, kZNormal, true);
    Child(root, "line", {0, 0, 100, 100}, kZConnection, true);
    Child(root, "c", {50, 50, 60, 60});
    // z-order comes first and at_front decides only among equals: b passes a, while "line", also
    // added at the front, still ends up behind the box. c joins the end of the normal layer, ahead
    // of the box.
    EXPECT_EQ(root.names(), (std::vector<std::string>{"b", "a", "c", "box", "line"}));
    for (Probe* p : {&root}) p->log = &log;
    auto attach = [&](CVisualOb& parent) {
        auto it = parent.create_child_iterator();
        for (it->first(); !it->done(); it->next()) static_cast<Probe*>(it->current())->log = &log;
    };
    attach(root);
    PixelSurface surface(100, 100);
    Canvas canvas(surface.view(), nullptr);
    root.paint(canvas);
    // A parent draws before its children, and they follow from the back of the list to the front,
    // so the frontmost is painted last.
    EXPECT_EQ(log, (std::vector<std::string>{"root", "line", "box", "c", "a", "b"}));
    // Children outside the clip are not painted.
    log.clear();
    canvas.push_clip({0, 0, 25, 25});
    root.paint(canvas);
    // b starts at x 30 and c at 50, both beyond the clip's edge at 25, while a lies within it.
    EXPECT_EQ(log, (std::vector<std::string>{"root", "line", "box", "a"}));
    (void)box;
    (void)a;
}

TEST(VisualTreeTest, HitTestsAreHalfOpenAndDescendToTheDeepest) {
    Probe root("root", {100, 100});
    root.set_rect({0, 0, 100, 100});
    Probe* panel = Child(root, "panel", {0, 0, 100, 100}, kZPanelBox);
    Probe* group = Child(root, "group", {10, 10, 50, 50});
    group->set_flags(kHitChildren);
    Probe* knob = Child(*group, "knob", {5, 5, 15, 15});
    Probe* over = Child(*group, "over", {5, 5, 15, 15}, kZNormal, true);  // the first child wins

    struct Case {
        Point p;
        bool group_hit;
    };
    // Points are in root coordinates. The knob takes 5 to 15 in a group at 10, so it covers 15 to
    // 24; 25 is already outside.
    const Case cases[] = {{{15, 15}, true}, {{24, 24}, true}, {{25, 25}, false}, {{14, 25}, false}, {{0, 0}, false}};
    for (const Case& c : cases) EXPECT_EQ(group->hit_test({c.p.x - 10, c.p.y - 10}), c.group_hit) << c.p.x << "," << c.p.y;

    Point local;
    EXPECT_EQ(root.find_target({20, 21}, &local), over);
    // Each level takes off its origin: (20, 21) less (10, 10) for the group and (5, 5) for the
    // probe leaves (5, 6).
    EXPECT_EQ(local, (Point{5, 6}));
    EXPECT_EQ(root.find_target({40, 40}, &local), panel);  // the group alone is never hit
    // The point lies just outside the half-open root. The search then answers with the visual it
    // started from, not null.
    EXPECT_EQ(root.find_target({100, 100}, &local), &root);
    // A visual hit only through its children outside layout editing.
    group->clear_flags(kHitChildren);
    group->set_flags(kHitChildrenOutsideLayout);
    EXPECT_EQ(root.find_target({40, 40}, &local), panel);
    (void)knob;
}

TEST(VisualTreeTest, CoordinatesConvertThroughTheWindowOrigin) {
    Probe root("root", {200, 200});
    Probe* a = Child(root, "a", {10, 20, 60, 70});
    Probe* b = Child(*a, "b", {5, 5, 15, 15});
    Probe* c = Child(root, "c", {50, 0, 60, 10});
    EXPECT_EQ(b->to_window_coords({1, 1}), (Point{16, 26}));
    // Goes up to the window and down again: (1, 1) in b is (16, 26) there, and less c's origin
    // (50, 0) it becomes (-34, 26).
    EXPECT_EQ(b->convert_to(*c, {1, 1}), (Point{-34, 26}));
    EXPECT_EQ(c->convert_to(*b, {-34, 26}), (Point{1, 1}));
}

// The vector has to be set before the first repaint notice, as it is used unchecked. The name is
// logged before the action runs, so a watcher that removes itself still appears.
struct Watcher : doc::ObjectWatcher {
    std::string name;
    std::vector<std::string>* told;
    std::function<void()> action;
    void OnObjectNotify(doc::CDocOb&, int32_t code, intptr_t) override {
        if (code != doc::kNotifyRepaint) return;
        told->push_back(name);
        if (action) action();
    }
};

TEST(NotifierTest, WatchersMayLeaveOrRemoveOthersWhileTold) {
    struct Case {
        const char* what;
        int actor;       // the watcher that acts when told
        int removes;     // whom it removes (-1: adds a new watcher instead)
        std::vector<std::string> told;
        std::vector<std::string> told_again;
    };
    // The list changes while it is being walked. A watcher that leaves must not make its successor
    // miss its turn, one removed before its turn is not told, and removing one already told must
    // not repeat or skip the rest.
    const Case cases[] = {
        {"removes itself", 1, 1, {"w0", "w1", "w2", "w3"}, {"w0", "w2", "w3"}},
        {"removes a later one", 1, 2, {"w0", "w1", "w3"}, {"w0", "w1", "w3"}},
        {"removes an earlier one", 2, 0, {"w0", "w1", "w2", "w3"}, {"w1", "w2", "w3"}},
        {"adds one: told from the next time", 0, -1, {"w0", "w1", "w2", "w3"}, {"w0", "w1", "w2", "w3", "new"}},
    };
    for (const Case& c : cases) {
        doc::CPanelBox2 object;
        std::vector<std::string> told;
        Watcher w[4], added;
        added.name = "new";
        added.told = &told;
        for (int i = 0; i < 4; ++i) {
            w[i].name = "w" + std::to_string(i);
            w[i].told = &told;
            object.notifier().add(&w[i]);
        }
        // A second add of the same watcher must have no effect, or w0 would appear twice in the
        // expected lists.
        object.notifier().add(&w[0]);  // listed once
        w[c.actor].action = [&] {
            if (c.removes >= 0) {
                object.notifier().remove(&w[c.removes]);
                w[c.actor].action = nullptr;
            } else {
                // This action stays set and adds the watcher again in the second round, where
                // "new" still appears just once.
                object.notifier().add(&added);
            }
        };
        object.notifier().notify(doc::kNotifyRepaint);
        EXPECT_EQ(told, c.told) << c.what;
        told.clear();
        object.notifier().notify(doc::kNotifyRepaint);
        EXPECT_EQ(told, c.told_again) << c.what;
        // Some of these are already gone and "added" may not have joined, so remove has to accept
        // a watcher that is not listed.
        for (int i = 0; i < 4; ++i) object.notifier().remove(&w[i]);
        object.notifier().remove(&added);
    }
}

TEST(NotifierTest, VisualsFollowTheirObjectWhileOpen) {
    Probe root("root", {300, 300});
    auto object = std::make_unique<doc::CPanelBox2>();
    object->panel_rect = {40, 50, 90, 80};
    Probe* low = Child(root, "low", {0, 0, 10, 10}, kZNormal);
    Probe* shown = Child(root, "shown", {0, 0, 10, 10}, kZNormal);
    // The object is set before the tree opens, because opening is when a visual starts to listen
    // to it.
    shown->object = object.get();
    EXPECT_EQ(root.names(), (std::vector<std::string>{"low", "shown"}));
    object->notifier().notify(doc::kNotifyRectChanged, kViewPanel);
    EXPECT_EQ(shown->get_rect(), (Rect{0, 0, 10, 10}));  // not open: not listening
    root.open();
    // Opening the root opens the children too, and "shown" alone has an object, hence one watcher.
    EXPECT_EQ(object->notifier().get_list().size(), 1u);
    object->notifier().notify(doc::kNotifyRectChanged, kViewStructure);
    EXPECT_EQ(shown->get_rect(), (Rect{0, 0, 10, 10}));  // another view's rectangle
    object->notifier().notify(doc::kNotifyRectChanged, kViewPanel);
    EXPECT_EQ(shown->get_rect(), (Rect{40, 50, 90, 80}));
    object->notifier().notify(doc::kNotifyRaise);
    // Raising moves the visual ahead of its equals in z-order, which reverses the two names.
    EXPECT_EQ(root.names(), (std::vector<std::string>{"shown", "low"}));
    // The object goes first: the visual forgets it and later leaves nothing behind.
    object.reset();
    // Closing comes after the object's end, so the visual must no longer reach for its notifier.
    root.close();
    (void)low;
}

TEST(FocusTest, TabMovesBySiblingIndexClimbsAndWraps) {
    Probe root("root", {300, 300});
    Probe* a = Child(root, "a", {0, 0, 10, 10});
    Probe* b = Child(root, "b", {0, 0, 10, 10});
    Probe* c = Child(root, "c", {0, 0, 10, 10});
    Probe* none = Child(root, "none", {0, 0, 10, 10});
    Probe* g = Child(root, "g", {0, 0, 10, 10});
    Probe* g1 = Child(*g, "g1", {0, 0, 10, 10});
    Probe* g2 = Child(*g, "g2", {0, 0, 10, 10});
    // The indices differ from the order of adding, so a walk by list position would fail. "none"
    // gets no index and is no target in the cases.
    a->set_tab_index(1);
    b->set_tab_index(3);
    c->set_tab_index(2);
    g->set_tab_index(4);
    g1->set_tab_index(2);
    g2->set_tab_index(1);
    (void)none;

    struct Case {
        Probe* from;
        int32_t key;
        uint32_t flags;
        Probe* to;
    };
    // Forward means the smallest larger index among the siblings: from a (1) to c (2). g1 has no
    // larger sibling, so the search climbs to g (4), finds nothing larger there either and wraps
    // to a.
    const Case cases[] = {
        {a, kKeyTab, 0, c},
        {c, kKeyEnter, 0, b},
        {b, kKeyTab, 0, g2},          // a group passes the focus to its smallest index
        {g2, kKeyTab, 0, g1},
        {g1, kKeyTab, 0, a},          // climbs to the group's level, then wraps
        {g2, kKeyTab, kKeyShift, b},  // backward: climbs, the largest smaller index
        {a, kKeyTab, kKeyShift, g1},  // wraps to the largest, into the group backward
        {b, kKeyTab, kKeyShift, c},
    };
    for (const Case& k : cases) {
        // Each case sets its own starting focus, so none depends on the one before.
        k.from->set_focus();
        k.from->on_char(k.key, 1, k.flags);
        EXPECT_EQ(root.focused(), k.to) << "from tab " << k.from->tab_index() << " key " << k.key;
    }
    root.close();
}

TEST(OwnershipTest, CloseDeletesOwnedChildrenAndClosesTheRest) {
    // Declared before the root, the counter is still there when the probes that point to it are
    // destroyed.
    int deaths = 0;
    Probe root("root", {300, 300});
    Probe* owned = Child(root, "owned", {0, 0, 10, 10});
    owned->deaths = &deaths;
    // Without kOwnedByParent the test keeps the ownership, so closing the root closes this probe
    // but leaves it alive and listed.
    auto* kept = new Probe("kept");
    kept->deaths = &deaths;
    root.add_child(kept, false);
    root.open();
    EXPECT_TRUE(kept->is_open());
    // Focus and mouse capture are taken here so that the null checks at the end have something to
    // prove.
    kept->set_focus();
    kept->capture_mouse();
    root.close();
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(kept->is_open());
    EXPECT_EQ(root.names(), (std::vector<std::string>{"kept"}));
    delete kept;  // unlinks itself and is forgotten as focused and capturing
    EXPECT_EQ(deaths, 2);
    EXPECT_TRUE(root.names().empty());
    EXPECT_EQ(root.focused(), nullptr);
    EXPECT_EQ(root.capturing(), nullptr);
}

}  // namespace
}  // namespace tl::editor
