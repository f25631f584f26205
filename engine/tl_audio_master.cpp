/*
 * Drives the engine's clock: each host block is cut into slices that never cross an engine block
 * boundary, and in each slice the master's own due events run first, then the modules in the run
 * list, highest sort order first. Other threads reach the audio thread through a ring of
 * notifications, with per-module mailboxes as overflow, and one pending flag that ProcessBlock
 * checks on entry. Document refreshes travel the opposite way through a second ring.
 * ChooseBlockSize and Start must come before ProcessBlock; Start falls back to a default size if
 * none was chosen.
 */
#include "engine/tl_audio_master.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "engine/ug_base.h"

namespace tl {

TlAudioMaster::TlAudioMaster(EngineHost* application, const ModuleRegistry& registry, size_t event_pool_capacity)
    : application_(application), registry_(registry), pool_(event_pool_capacity) {
    master = this;
}

TlAudioMaster::~TlAudioMaster() {
    SetRunning(false);
    // The queue's records belong to pool_, which goes before the base class.
    ClearEvents();
    master = nullptr;
}

// The result divides a positive n exactly, so host blocks hold whole engine blocks. The first loop
// looks for the smallest divisor of at least 96: 512 gives 128. If that leaves a large block, the
// second loop tries finer divisions: 245 has no such divisor but itself, so the limit becomes 30,
// e runs from 3 to 7, and 5 gives 49.
int32_t TlAudioMaster::BlockSizeFor(int32_t n) {
    if (n <= 0) return kFallbackBlockSize;
    if (n < 96) return n;
    const int32_t q = n / 96;
    int32_t best = n;
    for (int32_t d = q; d >= 1; --d) {
        if (n % d == 0) {
            best = n / d;
            break;
        }
    }
    int32_t limit = 192 - best;
    if (limit <= 30) limit = 30;
    const int32_t m = n / limit;
    for (int32_t e = q + 1; e < m; ++e) {
        if (n % e == 0) {
            best = n / e;
            break;
        }
    }
    return best;
}

void TlAudioMaster::ChooseBlockSize(int32_t host_block_size) {
    block_size_ = BlockSizeFor(host_block_size);
    silent_block_ = std::make_unique<USampBlock>(block_size_);
}

void TlAudioMaster::Start(ug_base* root) {
    if (block_size_ <= 0) ChooseBlockSize(0);
    sample_clock_ = block_start_ = slice_end_ = host_block_start_ = 0;
    clock = 0;
    requests_pending_.store(false);
    stop_requested_.store(false);
    run_list_ = run_list_tail_ = nullptr;
    current_ = nullptr;
    master = this;
    if (root) {
        root->master = this;
        // Modules join the run list in opening order; one sort afterwards
        // gives the order that joining one by one would give.
        opening_ = true;
        root->Open();
        opening_ = false;
        SortRunList();
    }
    // From here on the pool keeps its size, so NewEvent can return null and its callers must cope.
    pool_.SetGrowable(false);
    // Refusals counted up to now are not reported later.
    last_refused_seen_ = pool_.refused();
}

// --- Audio thread ----------------------------------------------------------

void TlAudioMaster::ProcessBlock(int32_t sample_frames) {
    if (requests_pending_.load(std::memory_order_acquire)) ServiceRequests();
    host_block_start_ = sample_clock_;
    if (sample_frames <= 0) return;
    SampleTime boundary = block_start_ + SampleTime(block_size_);
    SampleTime frames = SampleTime(sample_frames);
    while (frames > 0) {
        SampleTime d = boundary - sample_clock_;
        // The block start moves only when the next slice begins, not when the last one ends. With
        // blocks of 96 and host calls of 128 frames, the first call runs slices of 96 and 32, the
        // second 64 and 64.
        if (d == 0) {
            block_start_ = boundary;
            boundary += SampleTime(block_size_);
            d = SampleTime(block_size_);
        }
        if (frames < d) d = frames;
        slice_end_ = sample_clock_ + d;
        clock = sample_clock_;
        RunOwnEvents();
        for (ug_base* m = run_list_; m;) {
            // Activate compares against this to tell whether a woken module still gets its turn in
            // this slice.
            current_ = m;
            m->Process(int32_t(d));
            // Read after the call: the module may have left the list, keeping
            // its old successor.
            m = current_->next;
        }
        current_ = nullptr;
        sample_clock_ += d;
        clock = sample_clock_;
        frames -= d;
    }
    ReportRefusedEvents();
}

void TlAudioMaster::RunOwnEvents() {
    while (ug_event* e = FirstEvent()) {
        // The event stays queued for a later slice; this relies on the queue being ordered by
        // time.
        if (e->time >= slice_end_) break;
        // Unlinked before it is handled, so the handler can queue new events freely; one due
        // within this slice is still picked up by the loop.
        RemoveEvent(e);
        HandleEvent(e);
        FreeEvent(e);
    }
}

void TlAudioMaster::HandleEvent(ug_event* e) {
    if (e->kind != UET_IO_FUNC || !e->target || !e->io_function) return;
    e->target->clock = sample_clock_;
    e->io_function(*e->target);
}

void TlAudioMaster::ReportRefusedEvents() {
    uint64_t refused = pool_.refused();
    // At most one message per host block, carrying the running total, not the number of new
    // refusals.
    if (refused == last_refused_seen_) return;
    last_refused_seen_ = refused;
    // Enough for the 20 digits of the largest uint64_t.
    char count[24];
    auto r = std::to_chars(count, count + sizeof count, refused);
    ReportError("Engine event store full: ", std::string_view(count, size_t(r.ptr - count)),
                " events refused since start");
}

void TlAudioMaster::ServiceRequests() {
    // Cleared before the queues are read: a post that arrives meanwhile sets it again and is
    // served in the next block at the latest. Clearing it afterwards could lose that wake-up.
    requests_pending_.store(false, std::memory_order_release);
    int32_t read = ring_read_.load(std::memory_order_relaxed);
    const int32_t write = ring_write_.load(std::memory_order_acquire);
    while (read != write) {
        const Notification n = notify_ring_[size_t(read)];
        read = (read + 1) % kRingSize;
        Deliver(n.target, n.code, n.value);
    }
    ring_read_.store(read, std::memory_order_release);
    // Coalesced notifications were posted after everything in the ring for
    // the same module, so they follow it.
    DrainMailboxes();
    if (params_dirty_.exchange(false, std::memory_order_acq_rel) && application_) application_->ApplyDirtyParameters();
}

void TlAudioMaster::DrainMailboxes() {
    ug_base* list = mailbox_list_.exchange(nullptr, std::memory_order_acq_rel);
    while (list) {
        ug_base* target = list;
        // The link must be read before the listed flag is cleared, because from then on a poster
        // may list the module again and overwrite it.
        list = target->mailbox_next_;
        target->mailbox_listed_.store(false, std::memory_order_release);
        // Taken after unlisting, so a bit set too late for this exchange comes with a new listing.
        // Each set bit is a code: binary 101 delivers codes 0 and 2, each with its latest value.
        uint32_t pending = target->mailbox_pending_.exchange(0, std::memory_order_acq_rel);
        for (int32_t code = 0; pending; ++code, pending >>= 1)
            if (pending & 1u)
                Deliver(target, code, target->mailbox_values_[code].load(std::memory_order_relaxed));
    }
}

void TlAudioMaster::Deliver(ug_base* target, int32_t code, int32_t value) {
    ug_event* e = NewEvent();
    // With the pool exhausted the notification is dropped; the pool's refusal count is what
    // reports it.
    if (!e) return;
    e->time = sample_clock_;
    e->kind = UET_UI_NOTIFY;
    e->param1 = code;
    e->param2 = value;
    target->AddEventWaking(e);
}

void TlAudioMaster::SortRunList() {
    std::vector<ug_base*> modules;
    for (ug_base* m = run_list_; m; m = m->next) modules.push_back(m);
    // Highest order first; equal orders keep the order in which they joined.
    std::stable_sort(modules.begin(), modules.end(),
                     [](const ug_base* a, const ug_base* b) { return a->sort_order > b->sort_order; });
    ug_base* before = nullptr;
    for (ug_base* m : modules) {
        m->prev = before;
        if (before) before->next = m;
        before = m;
    }
    if (before) before->next = nullptr;
    run_list_ = modules.empty() ? nullptr : modules.front();
    // The tail serves only the appending done while opening; later insertions search by sort
    // order.
    run_list_tail_ = nullptr;
}

void TlAudioMaster::Activate(ug_base* module) {
    // A module is in the list if it has a predecessor or is the head, which is why Deactivate must
    // clear prev.
    if (module->prev || run_list_ == module) return;  // already in the list
    if (opening_) {
        module->prev = run_list_tail_;
        module->next = nullptr;
        if (run_list_tail_)
            run_list_tail_->next = module;
        else
            run_list_ = module;
        run_list_tail_ = module;
        module->clock = sample_clock_;
        return;
    }
    ug_base* before = nullptr;
    bool passed_current = false;
    // Goes past equal orders too, so a newcomer runs after its equals, as the stable sort arranges
    // them.
    for (ug_base* m = run_list_; m && m->sort_order >= module->sort_order; m = m->next) {
        if (m == current_) passed_current = true;
        before = m;
    }
    module->prev = before;
    module->next = before ? before->next : run_list_;
    if (module->next) module->next->prev = module;
    if (before)
        before->next = module;
    else
        run_list_ = module;
    // A module placed ahead of the running one has missed its turn in this slice and starts at the
    // slice's end; one placed behind it still runs now and starts at the slice's beginning.
    module->clock = current_ && !passed_current ? slice_end_ : sample_clock_;
}

void TlAudioMaster::Deactivate(ug_base* module) {
    if (!module->prev && run_list_ != module) return;
    if (module == run_list_tail_) run_list_tail_ = module->prev;
    if (module->prev)
        module->prev->next = module->next;
    else
        run_list_ = module->next;
    if (module->next) module->next->prev = module->prev;
    // next is kept on purpose: when a module removes itself during Process, ProcessBlock still
    // follows it to the successor.
    module->prev = nullptr;
}

const Transport* TlAudioMaster::GetTimeInfo(int32_t flags) {
    if (!application_) return nullptr;
    const Transport* host = application_->HostTransport(flags | kTimePpqPosValid | kTimeBarsValid);
    if (!host) return nullptr;
    time_info_ = *host;
    // Negative when the engine block began before this host call: a block start of 96 in a host
    // call starting at 128 gives -32.
    const double offset = double(block_start_ - host_block_start_);
    time_info_.sample_pos += offset;
    if (flags & kTimePpqPosValid) {
        if (time_info_.tempo > 0.0 && sample_rate_ > 0.0f) {
            // There are 24 clocks to a quarter note: tempo 120 at 48000 Hz gives 0.001 clocks per
            // sample, so an offset of 96 samples adds 0.096 clocks.
            const double clocks_per_sample = time_info_.tempo * 24.0 / (double(sample_rate_) * 60.0);
            const double clocks = time_info_.ppq_pos * 24.0 + offset * clocks_per_sample;
            time_info_.ppq_pos = clocks * 0.041666666666666664;
            if (flags & kTimeBarsValid) time_info_.bar_start_pos = std::floor(time_info_.ppq_pos);
            time_info_.samples_to_next_clock = int32_t((std::floor(clocks) - clocks) / clocks_per_sample);
            time_info_.flags |= kTimePpqPosValid;
        } else {
            // Without a tempo there is no musical position to move forward.
            time_info_.flags &= ~(kTimePpqPosValid | kTimeBarsValid);
        }
    }
    return &time_info_;
}

void TlAudioMaster::ReportError(std::string_view text) { messages_.Post(text); }

void TlAudioMaster::ReportError(std::string_view a, std::string_view b, std::string_view c) { messages_.Post(a, b, c); }

ug_event* TlAudioMaster::NewEvent() { return pool_.Allocate(); }

void TlAudioMaster::FreeEvent(ug_event* e) { pool_.Free(e); }

void TlAudioMaster::QueueDocumentRefresh(ug_base* module) {
    // The flag keeps a module in the ring at most once, however often it changes before it is
    // taken.
    if (module->refresh_queued_.exchange(true)) return;
    const int32_t write = refresh_write_.load(std::memory_order_relaxed);
    const int32_t next = (write + 1) % kRefreshRingSize;
    // One slot always stays empty, so that equal indices mean an empty ring and not a full one.
    if (next == refresh_read_.load(std::memory_order_acquire)) {
        // Without this reset a dropped module could never be queued again.
        module->refresh_queued_.store(false);
        refreshes_dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    refresh_ring_[size_t(write)] = module;
    refresh_write_.store(next, std::memory_order_release);
}

// --- Other threads -----------------------------------------------------------

ug_base* TlAudioMaster::TakeDocumentRefresh() {
    const int32_t read = refresh_read_.load(std::memory_order_relaxed);
    // Null means that nothing is waiting, so a caller can take modules until it gets null.
    if (read == refresh_write_.load(std::memory_order_acquire)) return nullptr;
    ug_base* module = refresh_ring_[size_t(read)];
    refresh_read_.store((read + 1) % kRefreshRingSize, std::memory_order_release);
    // Cleared before the caller reads the module's values: a change made
    // after this point queues the module again.
    module->refresh_queued_.store(false);
    return module;
}

void TlAudioMaster::PostUiNotify(ug_base* target, int32_t code, int32_t value) {
    if (!running()) {
        // Being built or opened on this very thread: deliver at once.
        if (sample_clock_ == 0)
            target->OnUiNotify(code, value);
        else
            notifications_dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (stop_requested_.load(std::memory_order_acquire)) return;
    const bool coalescable = code >= 0 && code < ug_base::kMailboxCodes;
    bool queued = false;
    // Once a module has coalesced notifications waiting, later ones join them
    // so that they never overtake an older value.
    if (!coalescable || !target->mailbox_listed_.load(std::memory_order_acquire)) {
        // The write index is advanced by a plain load and store, so posts must not overlap: two at
        // once would claim the same slot.
        const int32_t write = ring_write_.load(std::memory_order_relaxed);
        const int32_t next = (write + 1) % kRingSize;
        if (next != ring_read_.load(std::memory_order_acquire)) {
            notify_ring_[size_t(write)] = {target, code, value};
            ring_write_.store(next, std::memory_order_release);
            queued = true;
        }
    }
    if (!queued) {
        if (!coalescable) {
            notifications_dropped_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        // The value is stored before its bit is set with release order, so a reader that sees the
        // bit sees this value or a newer one. Repeated posts of one code overwrite each other.
        target->mailbox_values_[code].store(value, std::memory_order_relaxed);
        target->mailbox_pending_.fetch_or(1u << code, std::memory_order_release);
        // Only the post that turns the flag on links the module in, which keeps it from entering
        // the list twice.
        if (!target->mailbox_listed_.exchange(true, std::memory_order_acq_rel)) {
            ug_base* head = mailbox_list_.load(std::memory_order_relaxed);
            do {
                target->mailbox_next_ = head;
            } while (!mailbox_list_.compare_exchange_weak(head, target, std::memory_order_release,
                                                          std::memory_order_relaxed));
        }
    }
    // Set last, once the notification is in place, so the audio thread finds it when it sees the
    // flag.
    requests_pending_.store(true, std::memory_order_release);
}

void TlAudioMaster::RequestStop() {
    // From here PostUiNotify discards what it is given until Start clears the flag.
    stop_requested_.store(true, std::memory_order_release);
    requests_pending_.store(true, std::memory_order_release);
}

void TlAudioMaster::MarkParamsDirty() {
    // Set before the pending flag, so the service pass it triggers sees it. Several calls before
    // that pass lead to a single ApplyDirtyParameters.
    params_dirty_.store(true, std::memory_order_release);
    requests_pending_.store(true, std::memory_order_release);
}


}  // namespace tl
