// The scheduler of one engine: keeps the sample clock, cuts each host block
// into slices that never cross an internal block boundary, and runs every
// awake module of the run list, in sort order, slice by slice. It also owns
// the engine's event pool, its block size and sample rate, the channels by
// which other threads reach the engine (notification ring, dirty-parameter
// flag) and the queue of texts the engine shows the user.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/engine_message_queue.h"
#include "engine/event_pool.h"
#include "engine/event_processor.h"
#include "engine/usamp_block.h"
#include "engine/transport.h"

namespace tl {

class ug_base;
class ModuleRegistry;

// What the engine needs of the application that runs it.
class EngineHost {
public:
    virtual ~EngineHost() = default;
    // Audio thread: push every changed host parameter into the engine.
    virtual void ApplyDirtyParameters() {}
    // Audio thread: the host's transport for these flags (kTime... bits of
    // engine/transport.h), or nullptr when the host gives none.
    virtual const Transport* HostTransport(int32_t flags) { return nullptr; }
    // A module's worker thread, never the audio thread: runs the text through
    // the system's command interpreter with folder (when not empty) as the
    // command's working directory, and waits for it to end. False when the
    // host runs no commands or the interpreter could not be started.
    virtual bool RunSystemCommand(const std::string& text, const std::string& folder) { return false; }
    // Construction thread (engine stop): plays a sound file once, without
    // waiting for it; nothing where the platform has no such service.
    virtual void PlaySoundFile(const std::string& path) {}
};

class TlAudioMaster final : public EventProcessor {
public:
    static constexpr size_t kDefaultEventPool = 16384;
    static constexpr int32_t kRingSize = 64;
    static constexpr int32_t kRefreshRingSize = 256;
    // Used when the host reports no usable block size.
    static constexpr int32_t kFallbackBlockSize = 128;

    // Construction. application may be null (no host: no transport, no
    // parameters).
    TlAudioMaster(EngineHost* application, const ModuleRegistry& registry,
                  size_t event_pool_capacity = kDefaultEventPool);
    ~TlAudioMaster() override;

    // Construction: the internal block size for a host block size.
    void ChooseBlockSize(int32_t host_block_size);
    // The internal block size that ChooseBlockSize picks for n.
    static int32_t BlockSizeFor(int32_t host_block_size);
    // Construction.
    void SetSampleRate(float rate) { sample_rate_ = rate; }
    int32_t block_size() const { return block_size_; }
    float sample_rate() const { return sample_rate_; }
    const ModuleRegistry& registry() const { return registry_; }
    // The application running the engine, or nullptr.
    EngineHost* host() const { return application_; }
    // Audio thread: the zero block an unconnected audio input reads.
    USampBlock* SilentBlock() const { return silent_block_.get(); }

    // Construction: opens root (which opens everything it holds) and freezes
    // the event pool. The caller then calls SetRunning(true).
    void Start(ug_base* root);
    // Construction thread: running flag (set after Start, cleared at stop).
    void SetRunning(bool running) { running_.store(running, std::memory_order_release); }
    bool running() const { return running_.load(std::memory_order_acquire); }

    // Audio thread: one host block. A count of 0 or less runs nothing.
    void ProcessBlock(int32_t sample_frames);

    // UI/control thread: a notification for a module, delivered as a
    // UET_UI_NOTIFY event at the start of the next host block. When the ring
    // is full, codes 0-31 are coalesced per module (the latest value wins).
    void PostUiNotify(ug_base* target, int32_t code, int32_t value);
    // Any thread (modules on the audio thread too): the engine asks to be
    // stopped; further notifications are refused, and a host that renders
    // offline may end the render.
    void RequestStop();
    // Any thread: RequestStop was called since Start.
    bool StopRequested() const { return stop_requested_.load(std::memory_order_acquire); }
    // A module's worker thread: EngineHost::RunSystemCommand of the host, or
    // false without one.
    bool RunSystemCommand(const std::string& text, const std::string& folder) const {
        return application_ && application_->RunSystemCommand(text, folder);
    }
    // Any thread: host parameters changed; applied at the next block start.
    void MarkParamsDirty();

    // Audio thread (or construction): run-list membership.
    void Activate(ug_base* module);
    void Deactivate(ug_base* module);

    // Audio thread: host transport valid at the start of the current internal
    // block, or nullptr. Without a tempo there is no musical position.
    const Transport* GetTimeInfo(int32_t flags);

    // Audio thread.
    SampleTime SliceEnd() const { return slice_end_; }
    SampleTime SampleClock() const { return sample_clock_; }
    SampleTime BlockStart() const { return block_start_; }
    SampleTime HostBlockStart() const { return host_block_start_; }
    ug_base* Current() const { return current_; }
    ug_base* RunListHead() const { return run_list_; }

    // Audio thread (or construction): a text for the user, shown by the UI
    // thread. Never allocates or waits.
    void ReportError(std::string_view text);
    void ReportError(std::string_view a, std::string_view b, std::string_view c);
    // UI thread: the oldest pending text.
    bool TakeMessage(std::string& text) { return messages_.Take(text); }

    // Audio thread (or construction): event records.
    ug_event* NewEvent();
    void FreeEvent(ug_event* e);
    EventPool& event_pool() { return pool_; }

    // Audio thread: the document object of module shows a value the engine
    // changed; the UI thread refreshes it from the module. A module waits in
    // the ring at most once until it is taken; a full ring drops the request
    // (counted) and the module's next change asks again.
    void QueueDocumentRefresh(ug_base* module);
    // UI thread: the oldest module waiting for its document refresh, or
    // nullptr. Take every module before the engine is destroyed.
    ug_base* TakeDocumentRefresh();

    // Any thread: counters of things refused because a bounded store was
    // full.
    uint64_t events_refused() const { return pool_.refused(); }
    uint64_t messages_dropped() const { return messages_.dropped(); }
    uint64_t notifications_dropped() const { return notifications_dropped_.load(std::memory_order_relaxed); }
    uint64_t document_refreshes_dropped() const { return refreshes_dropped_.load(std::memory_order_relaxed); }

    void HandleEvent(ug_event* e) override;

private:
    struct Notification {
        ug_base* target;
        int32_t code;
        int32_t value;
    };

    void ServiceRequests();
    void RunOwnEvents();
    void ReportRefusedEvents();
    void DrainMailboxes();
    // Construction: orders the run list by descending sort order, stably.
    void SortRunList();
    void Deliver(ug_base* target, int32_t code, int32_t value);

    EngineHost* application_;
    const ModuleRegistry& registry_;
    EventPool pool_;
    EngineMessageQueue messages_;
    int32_t block_size_ = 0;
    std::unique_ptr<USampBlock> silent_block_;
    float sample_rate_ = 44100.0f;

    std::array<Notification, kRingSize> notify_ring_{};
    std::atomic<int32_t> ring_read_{0};
    std::atomic<int32_t> ring_write_{0};
    std::atomic<ug_base*> mailbox_list_{nullptr};
    std::atomic<uint64_t> notifications_dropped_{0};

    // Document refreshes: one producer (audio thread), one consumer (UI).
    std::array<ug_base*, kRefreshRingSize> refresh_ring_{};
    std::atomic<int32_t> refresh_read_{0};
    std::atomic<int32_t> refresh_write_{0};
    std::atomic<uint64_t> refreshes_dropped_{0};

    SampleTime sample_clock_ = 0;
    SampleTime block_start_ = 0;
    SampleTime slice_end_ = 0;
    SampleTime host_block_start_ = 0;
    std::atomic<bool> requests_pending_{false};
    std::atomic<bool> stop_requested_{false};
    std::atomic<bool> params_dirty_{false};
    std::atomic<bool> running_{false};
    bool pool_exhaustion_reported_ = false;
    uint64_t last_refused_seen_ = 0;

    ug_base* run_list_ = nullptr;
    // While Start opens the modules: the list is kept in joining order
    // (appended at the tail) and sorted once at the end.
    bool opening_ = false;
    ug_base* run_list_tail_ = nullptr;
    ug_base* current_ = nullptr;
    Transport time_info_{};
};

}  // namespace tl
