// Numbered notifications from a document object to whoever shows it (the
// panel's visuals): each object owns one notifier, and watchers register
// with it while they are open.
//
// Threads: the user-interface thread.
#pragma once

#include <cstdint>
#include <vector>

namespace tl::doc {

class CDocOb;

// Codes a document object sends to its watchers.
enum : int32_t {
    kNotifyRepaint = 4,
    kNotifyObjectGone = 8,        // the object is being destroyed           // the panel root repaints
    kNotifySelectionChanged = 9,  // focusable visuals repaint
    kNotifyTitleChanged = 10,     // data: the new text
    kNotifyContainerUpdate = 13,
    kNotifyRebuildVisual = 14,    // data: the object whose visual is rebuilt
    kNotifyRemoveVisual = 16,     // data: the object whose visual goes
    kNotifyCreateVisual = 17,     // data: the object that gets a visual
    kNotifySkinChanged = 20,
    kNotifyRaise = 34,            // re-sort by z-order and raise
    kNotifyRectChanged = 35,      // data: the view kind whose rectangle changed
    kNotifyFocusRepaint = 36,
};

class ObjectWatcher {
public:
    virtual ~ObjectWatcher() = default;
    // data carries what the code says: an object's address, a view kind, or nothing.
    virtual void OnObjectNotify(CDocOb& source, int32_t code, intptr_t data) = 0;
};

class Notifier {
public:
    explicit Notifier(CDocOb& owner) : owner_(owner) {}
    // Tells the watchers still listed that the object goes (kNotifyObjectGone).
    ~Notifier();
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    const std::vector<ObjectWatcher*>& get_list() const { return list_; }
    // Appends at the end (a watcher is listed once).
    void add(ObjectWatcher* watcher);
    // Removes the watcher, if listed.
    void remove(ObjectWatcher* watcher);
    // Tells every watcher in list order. A watcher may remove itself or
    // others while told: those removed before their turn are not told, and
    // no one is told twice.
    void notify(int32_t code, intptr_t data = 0);

private:
    CDocOb& owner_;
    std::vector<ObjectWatcher*> list_;
};

}  // namespace tl::doc
