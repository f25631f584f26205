/*
 * Passes bytes from one producer thread to one worker through a lock-free ring. write_ and read_
 * are running totals that don't wrap with the ring: their difference is the fill, and their
 * remainder by the ring size is the position. Push advances the first, Drain the second, and
 * Finish touches the file only after the worker has been joined.
 */
#include "dsp/samples/wave_writer.h"

#include "dsp/samples/wave_file.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace tl::dsp {

namespace {
// How often the worker looks for bytes: the ring holds far more than this.
constexpr auto kPollInterval = std::chrono::milliseconds(5);
}  // namespace

WaveFileWriter::~WaveFileWriter() {
    stop_.store(true, std::memory_order_release);
    if (worker_.joinable()) worker_.join();
}

bool WaveFileWriter::Create(const std::string& path, size_t ring_bytes) {
    file_.open(path, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
    if (!file_) return false;
    // The placeholder puts the samples at byte 44, so Finish can overwrite the start without
    // moving them.
    const char zeros[kHeaderSize] = {};
    if (!file_.write(zeros, kHeaderSize)) {
        file_.close();
        return false;
    }
    ring_.assign(std::max<size_t>(ring_bytes, 4096), 0);
    write_ = read_ = 0;
    stop_ = false;
    // Started last, since the worker uses file_, ring_ and the counters at once. No earlier worker
    // may still be joinable here: assigning over one ends the program.
    worker_ = std::thread(&WaveFileWriter::Run, this);
    return true;
}

bool WaveFileWriter::Push(const uint8_t* bytes, size_t n) {
    const uint64_t w = write_.load(std::memory_order_relaxed);
    const uint64_t r = read_.load(std::memory_order_acquire);
    // All or nothing keeps frames whole. In a ring of 4096 with 4000 bytes waiting, a push of 100
    // is dropped.
    if (ring_.size() - (w - r) < n) {
        dropped_.fetch_add(n, std::memory_order_relaxed);
        return false;
    }
    const size_t at = size_t(w % ring_.size());
    // A block that crosses the end is split: 200 bytes at position 4000 of 4096 go in as 96 and
    // then 104 at the start.
    const size_t first = std::min(n, ring_.size() - at);
    std::memcpy(ring_.data() + at, bytes, first);
    std::memcpy(ring_.data(), bytes + first, n - first);
    write_.store(w + n, std::memory_order_release);
    return true;
}

void WaveFileWriter::Drain() {
    const uint64_t w = write_.load(std::memory_order_acquire);
    uint64_t r = read_.load(std::memory_order_relaxed);
    while (r < w) {
        const size_t at = size_t(r % ring_.size());
        const size_t n = size_t(std::min<uint64_t>(w - r, ring_.size() - at));
        if (!write_failed() && !file_.write(reinterpret_cast<const char*>(ring_.data() + at), std::streamsize(n)))
            write_failed_.store(true, std::memory_order_release);
        // After a failure the bytes are still taken, though not counted, so the ring keeps
        // emptying.
        if (!write_failed()) bytes_written_.fetch_add(n, std::memory_order_relaxed);
        r += n;
        read_.store(r, std::memory_order_release);
    }
}

void WaveFileWriter::Run() {
    while (!stop_.load(std::memory_order_acquire)) {
        Drain();
        std::this_thread::sleep_for(kPollInterval);
    }
    // Picks up what was pushed between the last pass and the stop flag.
    Drain();
}

bool WaveFileWriter::Finish(uint16_t channels, uint16_t bits, uint32_t sample_rate) {
    if (!worker_.joinable()) return true;
    stop_.store(true, std::memory_order_release);
    worker_.join();
    file_.flush();
    if (!file_) write_failed_.store(true, std::memory_order_release);
    // A stream in a failed state refuses writes; clearing it lets the header still describe the
    // bytes that did arrive.
    file_.clear();
    file_.seekp(0);
    const uint32_t frames = uint32_t(bytes_written() / (uint32_t(channels) * (bits / 8u)));
    const std::vector<uint8_t> header = WaveHeader(channels, bits, sample_rate, frames);
    const bool ok = bool(file_.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size())));
    file_.close();
    return ok && !file_.fail();
}

}  // namespace tl::dsp
