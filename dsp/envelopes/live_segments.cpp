/*
 * Hands a segment table from one thread to another without a lock. Publish brackets its stores
 * with two counter updates, and Read copies the arrays between two loads of that counter, refusing
 * the copy when they differ.
 */
#include "dsp/envelopes/live_segments.h"

namespace tl::dsp {

bool LiveSegments::Publish(int32_t program, const EnvelopeSegments& table) {
    if (table.size() > size_t(kCapacity)) return false;
    const uint32_t s = sequence_.load(std::memory_order_relaxed);
    sequence_.store(s + 1, std::memory_order_relaxed);
    // Orders the odd counter before the data: a reader that picked up any new value finds the
    // counter changed at its final check.
    std::atomic_thread_fence(std::memory_order_release);
    program_.store(program, std::memory_order_relaxed);
    count_.store(int32_t(table.size()), std::memory_order_relaxed);
    for (size_t i = 0; i < table.size(); ++i) {
        levels_[i].store(table[i].level, std::memory_order_relaxed);
        rates_[i].store(table[i].rate, std::memory_order_relaxed);
        kinds_[i].store(table[i].kind, std::memory_order_relaxed);
    }
    sequence_.store(s + 2, std::memory_order_release);
    return true;
}

bool LiveSegments::Read(int32_t* program, EnvelopeSegments& out) const {
    const uint32_t before = sequence_.load(std::memory_order_acquire);
    if (before == 0 || (before & 1u) != 0 || out.capacity() < size_t(kCapacity)) return false;
    const int32_t count = count_.load(std::memory_order_relaxed);
    const int32_t read_program = program_.load(std::memory_order_relaxed);
    if (count < 0 || count > kCapacity) return false;
    out.resize(size_t(count));  // within the capacity: no allocation
    for (size_t i = 0; i < size_t(count); ++i)
        out[i] = {levels_[i].load(std::memory_order_relaxed), rates_[i].load(std::memory_order_relaxed),
                  kinds_[i].load(std::memory_order_relaxed)};
    // Keeps the copying loads from moving past the final counter check. When that check fails, out
    // may hold mixed entries, but *program is left as it was.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (sequence_.load(std::memory_order_relaxed) != before) return false;
    *program = read_program;
    return true;
}

}  // namespace tl::dsp
