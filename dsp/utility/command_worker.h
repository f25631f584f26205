// The control side of the command module: a worker thread that runs command
// lines through the engine host's command service, one at a time. The audio
// thread only posts a request into a single slot (an atomic flag and a text
// buffer with room reserved beforehand); requests posted while one waits are
// coalesced into it. The worker looks at the slot every couple of
// milliseconds, so posting never signals, locks or allocates.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace tl {

class TlAudioMaster;

class CommandWorker {
public:
    // Room reserved for a command text, so posting one never allocates.
    static constexpr size_t kReservedText = 4096;

    CommandWorker() = default;
    ~CommandWorker() { Stop(); }
    CommandWorker(const CommandWorker&) = delete;
    CommandWorker& operator=(const CommandWorker&) = delete;

    // Construction (engine start): starts the thread, which runs commands in
    // folder through master's host.
    void Start(const TlAudioMaster* master, std::string folder);
    // Construction thread (engine stop): drops a waiting request, waits for a
    // running command to end, and ends the thread.
    void Stop();

    // Audio thread: asks for text to be run. False when a request was
    // already waiting (this one joins it).
    bool Post(const std::string& text);

    // Any thread: requests taken by the worker, and commands that ended.
    uint64_t started() const { return started_.load(std::memory_order_acquire); }
    uint64_t finished() const { return finished_.load(std::memory_order_acquire); }
    // Any thread: requests that joined a waiting one.
    uint64_t coalesced() const { return coalesced_.load(std::memory_order_relaxed); }

private:
    void Run();

    const TlAudioMaster* master_ = nullptr;
    std::string folder_;
    std::thread thread_;
    std::atomic<bool> quit_{false};
    // false: the audio thread owns request_; true: a request waits for the
    // worker, which owns request_ until it sets this false again.
    std::atomic<bool> posted_{false};
    std::string request_;
    std::string running_;  // the worker's copy of the command it runs
    std::atomic<uint64_t> started_{0};
    std::atomic<uint64_t> finished_{0};
    std::atomic<uint64_t> coalesced_{0};
};

}  // namespace tl
