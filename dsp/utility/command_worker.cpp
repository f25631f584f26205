/*
 * Hands command texts from the posting thread to one worker thread through a single slot guarded
 * by posted_. Post fills request_ and then sets the flag; Run copies the text, clears the flag and
 * runs the command outside the slot.
 */
#include "dsp/utility/command_worker.h"

#include <chrono>

#include "engine/tl_audio_master.h"

namespace tl {

namespace {
constexpr auto kPollInterval = std::chrono::milliseconds(2);
}

void CommandWorker::Start(const TlAudioMaster* master, std::string folder) {
    // Joins an earlier worker first, since the members set below are read by it without a lock.
    Stop();
    master_ = master;
    folder_ = std::move(folder);
    request_.reserve(kReservedText);
    running_.reserve(kReservedText);
    posted_.store(false);
    quit_.store(false);
    thread_ = std::thread([this] { Run(); });
}

void CommandWorker::Stop() {
    if (!thread_.joinable()) return;
    quit_.store(true, std::memory_order_release);
    thread_.join();
    posted_.store(false);
}

bool CommandWorker::Post(const std::string& text) {
    // A refused text is not stored; the waiting request keeps its own.
    if (posted_.load(std::memory_order_acquire)) {
        coalesced_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    request_.assign(text);
    posted_.store(true, std::memory_order_release);
    return true;
}

void CommandWorker::Run() {
    while (!quit_.load(std::memory_order_acquire)) {
        if (!posted_.load(std::memory_order_acquire)) {
            std::this_thread::sleep_for(kPollInterval);
            continue;
        }
        // The copy must come before posted_ is cleared, because Post may overwrite request_ from
        // then on.
        running_.assign(request_);
        started_.fetch_add(1, std::memory_order_acq_rel);
        // The slot is free for the next request while this one runs.
        posted_.store(false, std::memory_order_release);
        master_->RunSystemCommand(running_, folder_);
        finished_.fetch_add(1, std::memory_order_acq_rel);
    }
}

}  // namespace tl
