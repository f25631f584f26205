#include "engine/event_pool.h"

namespace tl {

EventPool::EventPool(size_t capacity) { Reserve(capacity); }

void EventPool::Reserve(size_t capacity) {
    if (capacity > capacity_) AddChunk(capacity - capacity_);
}

void EventPool::AddChunk(size_t count) {
    auto chunk = std::make_unique<ug_event[]>(count);
    for (size_t i = 0; i < count; ++i) {
        chunk[i].next = free_;
        free_ = &chunk[i];
    }
    chunks_.push_back(std::move(chunk));
    capacity_ += count;
}

ug_event* EventPool::Allocate() {
    if (!free_) {
        if (!growable_) {
            refused_.fetch_add(1, std::memory_order_relaxed);
            return nullptr;
        }
        AddChunk(capacity_ > 0 ? capacity_ : 256);
    }
    ug_event* e = free_;
    free_ = e->next;
    *e = ug_event{};
    ++in_use_;
    return e;
}

void EventPool::Free(ug_event* e) {
    e->prev = nullptr;
    e->next = free_;
    free_ = e;
    --in_use_;
}

}  // namespace tl
