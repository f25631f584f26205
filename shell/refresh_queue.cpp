/*
 * Gathers objects from several threads and refreshes them in one batch; a flag in each object
 * keeps it from entering the list twice.
 */
#include "shell/refresh_queue.h"

#include <utility>

namespace tl::shell {

void RefreshQueue::Queue(Refreshable* object) {
    if (object->queued_.exchange(true)) return;
    std::lock_guard lock(mutex_);
    queued_.push_back(object);
}

void RefreshQueue::Drain() {
    std::vector<Refreshable*> taken;
    {
        std::lock_guard lock(mutex_);
        taken.swap(queued_);
    }
    for (Refreshable* object : taken) {
        // Lowered before Refresh, so a change made during the refresh queues the object again.
        object->queued_.store(false);
        object->Refresh();
    }
}

void RefreshQueue::Clear() {
    std::lock_guard lock(mutex_);
    for (Refreshable* object : queued_) object->queued_.store(false);
    queued_.clear();
}

}  // namespace tl::shell
