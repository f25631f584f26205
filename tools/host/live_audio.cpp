/*
 * Plays silence through a plug-in in real time on a thread of its own. Construction configures and
 * resumes the plug-in before the thread starts, and destruction joins the thread before suspending
 * it, so processing runs only in between.
 */
#include "tools/host/live_audio.h"

#include <algorithm>
#include <chrono>

namespace tl::host {

LiveAudio::LiveAudio(vsthost::HostedPlugin& plugin, double sample_rate, int32_t block_size)
    : plugin_(plugin), sample_rate_(sample_rate), block_size_(std::max(block_size, 1)) {
    vst2::AEffect* fx = plugin.effect();
    inputs_.assign(size_t(std::max(fx->numInputs, 0)), std::vector<float>(size_t(block_size_), 0.f));
    outputs_.assign(size_t(std::max(fx->numOutputs, 0)), std::vector<float>(size_t(block_size_), 0.f));
    plugin.sample_rate = sample_rate;
    plugin.block_size = block_size_;
    plugin.Dispatch(vst2::effSetSampleRate, 0, 0, nullptr, float(sample_rate));
    plugin.Dispatch(vst2::effSetBlockSize, 0, block_size_);
    plugin.Dispatch(vst2::effMainsChanged, 0, 1);
    plugin.Dispatch(vst2::effStartProcess);
    // Last, since Run uses the buffers and the resumed plug-in at once.
    thread_ = std::thread([this] { Run(); });
}

LiveAudio::~LiveAudio() {
    stop_ = true;
    // May wait out the rest of a block's sleep.
    thread_.join();
    plugin_.Dispatch(vst2::effStopProcess);
    plugin_.Dispatch(vst2::effMainsChanged, 0, 0);
}

void LiveAudio::Run() {
    std::vector<float*> in, out;
    for (auto& channel : inputs_) in.push_back(channel.data());
    for (auto& channel : outputs_) out.push_back(channel.data());
    // Deadlines count from this one start, so lateness does not add up: at 48000 Hz, 480 frames
    // put block 100 at one second.
    const auto start = std::chrono::steady_clock::now();
    const auto block_time = std::chrono::duration<double>(block_size_ / sample_rate_);
    for (uint64_t n = 0; !stop_.load(); ++n) {
        plugin_.Process(in.data(), out.data(), block_size_, true);
        blocks_.store(n + 1, std::memory_order_relaxed);
        // Real time: the next block is due when this one would have played.
        std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  block_time * double(n + 1)));
    }
}

}  // namespace tl::host
