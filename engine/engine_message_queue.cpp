/*
 * Passes texts through a ring of slots with one producer and one consumer: Post alone moves the
 * tail, Take alone moves the head.
 */
#include "engine/engine_message_queue.h"

#include <algorithm>
#include <cstring>

namespace tl {

bool EngineMessageQueue::Post(std::string_view a, std::string_view b, std::string_view c) {
    size_t tail = tail_.load(std::memory_order_relaxed);
    size_t next = (tail + 1) % kSlots;
    // One slot stays empty so that equal indices can only mean an empty queue: 32 slots hold at
    // most 31 texts.
    if (next == head_.load(std::memory_order_acquire)) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    Slot& slot = slots_[tail];
    size_t n = 0;
    for (std::string_view part : {a, b, c}) {
        // Parts of 200 and 100 characters give 200 + 55.
        size_t take = std::min(part.size(), kMaxText - n);
        if (take) std::memcpy(slot.text + n, part.data(), take);
        n += take;
    }
    slot.text[n] = '\0';
    slot.length = uint32_t(n);
    // Stored last: the release makes the slot's bytes visible before the new tail.
    tail_.store(next, std::memory_order_release);
    return true;
}

bool EngineMessageQueue::Take(std::string& text) {
    size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return false;
    const Slot& slot = slots_[head];
    text.assign(slot.text, slot.length);
    head_.store((head + 1) % kSlots, std::memory_order_release);
    return true;
}

}  // namespace tl
