// Fixed store of events for one engine. It may grow while the engine is being
// built; once the engine runs it never allocates: a request that finds the
// store empty gets nullptr and is counted.
//
// The store is reserved, not initialised: a record is written only when it is
// first handed out, so an engine pays (in time and resident memory) for the
// records it uses, not for the whole capacity.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ug_event.h"

namespace tl {

class EventPool {
public:
    explicit EventPool(size_t capacity);
    EventPool(const EventPool&) = delete;
    EventPool& operator=(const EventPool&) = delete;

    // Construction: add records so that at least `capacity` exist.
    void Reserve(size_t capacity);
    // Construction: allow growth (true) or freeze the store (false, running).
    void SetGrowable(bool growable) { growable_ = growable; }

    // Audio thread (or construction). A cleared record, or nullptr when the
    // store is exhausted and frozen (counted in refused()).
    ug_event* Allocate();
    // Audio thread (or construction).
    void Free(ug_event* e);

    size_t capacity() const { return capacity_; }
    size_t in_use() const { return in_use_; }
    // Any thread: requests refused since construction.
    uint64_t refused() const { return refused_.load(std::memory_order_relaxed); }

private:
    struct ReleaseStorage {
        void operator()(ug_event* p) const;
    };
    void AddChunk(size_t count);

    std::vector<std::unique_ptr<ug_event, ReleaseStorage>> chunks_;
    // Records given back, most recent first.
    ug_event* free_ = nullptr;
    // Never-used records of the newest chunk: [fresh_, fresh_end_).
    ug_event* fresh_ = nullptr;
    ug_event* fresh_end_ = nullptr;
    size_t capacity_ = 0;
    size_t in_use_ = 0;
    bool growable_ = true;
    std::atomic<uint64_t> refused_{0};
};

}  // namespace tl
