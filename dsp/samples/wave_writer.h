// Writes a WAVE file while the engine runs without the audio thread ever
// touching the disk: the audio thread puts finished bytes into a bounded
// ring, and a worker thread of the writer moves them to the file. The header
// is written when the file is finished.
//
// Threads: Create and Finish on the construction thread (engine build and
// stop); Push on the audio thread; the counters from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace tl::dsp {

class WaveFileWriter {
public:
    static constexpr size_t kHeaderSize = 44;

    WaveFileWriter() = default;
    ~WaveFileWriter();
    WaveFileWriter(const WaveFileWriter&) = delete;
    WaveFileWriter& operator=(const WaveFileWriter&) = delete;

    // Creates the file (44 bytes kept for the header) and starts the
    // worker; ring_bytes is how much the audio thread may be ahead of the
    // disk. False when the file cannot be created.
    bool Create(const std::string& path, size_t ring_bytes);
    bool is_open() const { return worker_.joinable(); }

    // Audio thread: all n bytes, or none when the ring has no room for them
    // (counted in dropped_bytes).
    bool Push(const uint8_t* bytes, size_t n);

    // Stops the worker, writes what is left and then the header for the
    // whole frames written at the start, and closes the file. False when the
    // header could not be written.
    bool Finish(uint16_t channels, uint16_t bits, uint32_t sample_rate);

    // Any thread.
    bool write_failed() const { return write_failed_.load(std::memory_order_acquire); }
    uint64_t bytes_written() const { return bytes_written_.load(std::memory_order_relaxed); }
    uint64_t dropped_bytes() const { return dropped_.load(std::memory_order_relaxed); }

private:
    void Run();
    void Drain();

    std::fstream file_;
    std::vector<uint8_t> ring_;
    std::atomic<uint64_t> write_{0};  // bytes pushed (audio thread)
    std::atomic<uint64_t> read_{0};   // bytes taken (worker)
    std::atomic<bool> stop_{false};
    std::atomic<bool> write_failed_{false};
    std::atomic<uint64_t> bytes_written_{0};
    std::atomic<uint64_t> dropped_{0};
    std::thread worker_;
};

}  // namespace tl::dsp
