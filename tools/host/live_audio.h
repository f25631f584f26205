// A host's audio thread: the plug-in resumed and fed blocks of silence at the
// pace of the sample clock, while the user-interface thread goes on (an
// editor idling, a window receiving input). What hosts do while a user plays
// with a panel, so that meters and displays show live signal.
//
// Threads: construct and destroy on the host's main thread; the blocks run
// on the object's own thread in between.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "vst/vst2_host.h"

namespace tl::host {

class LiveAudio {
public:
    // Sets the rate and block size, resumes the plug-in and starts playing.
    LiveAudio(vsthost::HostedPlugin& plugin, double sample_rate, int32_t block_size);
    // Stops the thread after its current block, then suspends the plug-in.
    ~LiveAudio();
    LiveAudio(const LiveAudio&) = delete;
    LiveAudio& operator=(const LiveAudio&) = delete;

    // Any thread: the blocks processed so far.
    uint64_t blocks() const { return blocks_.load(std::memory_order_relaxed); }

private:
    void Run();

    vsthost::HostedPlugin& plugin_;
    const double sample_rate_;
    const int32_t block_size_;
    std::vector<std::vector<float>> inputs_, outputs_;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> blocks_{0};
    std::thread thread_;
};

}  // namespace tl::host
