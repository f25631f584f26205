#include "document/model/notifier.h"

#include <algorithm>

namespace tl::doc {

Notifier::~Notifier() { notify(kNotifyObjectGone); }

void Notifier::add(ObjectWatcher* watcher) {
    if (watcher != nullptr && std::find(list_.begin(), list_.end(), watcher) == list_.end()) list_.push_back(watcher);
}

void Notifier::remove(ObjectWatcher* watcher) {
    const auto it = std::find(list_.begin(), list_.end(), watcher);
    if (it != list_.end()) list_.erase(it);
}

void Notifier::notify(int32_t code, intptr_t data) {
    // Walk a copy, and tell only those still listed when their turn comes:
    // a watcher removed by an earlier one may already be gone.
    const std::vector<ObjectWatcher*> snapshot = list_;
    for (ObjectWatcher* watcher : snapshot)
        if (std::find(list_.begin(), list_.end(), watcher) != list_.end()) watcher->OnObjectNotify(owner_, code, data);
}

}  // namespace tl::doc
