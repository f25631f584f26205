// How meters hand what they measured to the panel, across threads and
// without locks.
//
// DisplayFeed<T> is one slot for a block of data (a scope capture, a
// spectrum). The audio thread writes the data only while the slot is free,
// then publishes it with a release store; the display side sees the flag
// with an acquire load, copies the data and frees the slot (release). The
// writer never touches data the reader may be copying, and the reader never
// sees half-written data. While the display has not taken a block, the
// meter does not write another ("refresh pending").
//
// ValueFeed is the same for one number, where the newest value replaces an
// unread one.
#pragma once

#include <atomic>
#include <cstdint>

namespace tl::dsp {

template <class T>
class DisplayFeed {
public:
    // Audio thread: the data may be written (the display took the last one).
    bool Free() const { return !ready_.load(std::memory_order_acquire); }
    // Audio thread, only while Free(): the block to fill.
    T& Data() { return data_; }
    // Audio thread: hands the filled block over.
    void Publish() {
        published_.fetch_add(1, std::memory_order_relaxed);
        ready_.store(true, std::memory_order_release);
    }

    // Display (UI) thread: copies a published block into out and frees the
    // slot; false when there is nothing new.
    bool Take(T& out) {
        if (!ready_.load(std::memory_order_acquire)) return false;
        out = data_;
        ready_.store(false, std::memory_order_release);
        return true;
    }
    // Any thread: a block waits for the display.
    bool Pending() const { return ready_.load(std::memory_order_acquire); }
    // Any thread: blocks published so far.
    uint64_t published() const { return published_.load(std::memory_order_relaxed); }

private:
    T data_{};
    std::atomic<bool> ready_{false};
    std::atomic<uint64_t> published_{0};
};

class ValueFeed {
public:
    // Audio thread.
    void Publish(float value) {
        value_.store(value, std::memory_order_relaxed);
        published_.fetch_add(1, std::memory_order_relaxed);
        fresh_.store(true, std::memory_order_release);
    }
    // Display (UI) thread: the newest value, if one came since the last take.
    bool Take(float& out) {
        if (!fresh_.exchange(false, std::memory_order_acq_rel)) return false;
        out = value_.load(std::memory_order_relaxed);
        return true;
    }
    // Any thread: the newest value, taken or not.
    float Latest() const { return value_.load(std::memory_order_acquire); }
    uint64_t published() const { return published_.load(std::memory_order_relaxed); }

private:
    std::atomic<float> value_{0.0f};
    std::atomic<bool> fresh_{false};
    std::atomic<uint64_t> published_{0};
};

}  // namespace tl::dsp
