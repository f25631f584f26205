#include "engine/event_pool.h"

#include <new>
#include <type_traits>

namespace tl {

// Records are made in raw storage and never destroyed one by one.
static_assert(std::is_trivially_destructible_v<ug_event>);

void EventPool::ReleaseStorage::operator()(ug_event* p) const {
    ::operator delete(static_cast<void*>(p), std::align_val_t(alignof(ug_event)));
}

EventPool::EventPool(size_t capacity) { Reserve(capacity); }

void EventPool::Reserve(size_t capacity) {
    if (capacity > capacity_) AddChunk(capacity - capacity_);
}

void EventPool::AddChunk(size_t count) {
    // What the older chunk never handed out joins the free list, so that
    // fresh records come from one chunk only.
    for (; fresh_ != fresh_end_; ++fresh_) {
        ug_event* e = ::new (static_cast<void*>(fresh_)) ug_event{};
        e->next = free_;
        free_ = e;
    }
    void* storage = ::operator new(count * sizeof(ug_event), std::align_val_t(alignof(ug_event)));
    chunks_.emplace_back(static_cast<ug_event*>(storage));
    fresh_ = chunks_.back().get();
    fresh_end_ = fresh_ + count;
    capacity_ += count;
}

ug_event* EventPool::Allocate() {
    void* record;
    if (free_) {
        record = free_;
        free_ = free_->next;
    } else {
        if (fresh_ == fresh_end_) {
            if (!growable_) {
                refused_.fetch_add(1, std::memory_order_relaxed);
                return nullptr;
            }
            AddChunk(capacity_ > 0 ? capacity_ : 256);
        }
        record = fresh_++;
    }
    ++in_use_;
    return ::new (record) ug_event{};
}

void EventPool::Free(ug_event* e) {
    e->prev = nullptr;
    e->next = free_;
    free_ = e;
    --in_use_;
}

}  // namespace tl
