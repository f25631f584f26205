// Objects whose on-screen state must be brought up to date in the
// user-interface thread. Any non-audio thread may queue an object; the idle
// work drains the queue. An object queued several times before the drain is
// refreshed once.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

namespace tl::shell {

class Refreshable {
public:
    virtual ~Refreshable() = default;
    // UI thread.
    virtual void Refresh() = 0;

private:
    friend class RefreshQueue;
    std::atomic<bool> queued_{false};
};

class RefreshQueue {
public:
    // UI/control thread (never the audio thread: it takes a lock).
    void Queue(Refreshable* object);
    // UI thread: refreshes everything queued so far, in order. The lock is
    // not held while objects refresh, so a refresh may show a message or
    // queue further objects (which wait for the next drain).
    void Drain();
    // UI thread: forgets every queued object (they are about to go).
    void Clear();

private:
    std::mutex mutex_;
    std::vector<Refreshable*> queued_;
};

}  // namespace tl::shell
