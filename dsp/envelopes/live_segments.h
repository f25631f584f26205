// A segment table the panel's envelope editor hands a running "Multistage
// Env": one writer (the user-interface thread) and any number of readers
// (the module's voices, on the audio thread), with no lock and no
// allocation. A sequence counter, odd while a table is being written, lets a
// reader see whether its copy is whole; a torn copy is dropped, and the
// writer's notification that follows every table brings the reader back.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "dsp/envelopes/envelope_segment_list.h"

namespace tl::dsp {

class LiveSegments {
public:
    // Entries a table may have: the editor's 64 points and the closing entry, with room to spare.
    static constexpr int32_t kCapacity = 80;

    // User-interface thread: publishes the table for a program; false (and
    // nothing published) when it has more than kCapacity entries.
    bool Publish(int32_t program, const EnvelopeSegments& table);
    // Audio thread: copies the newest whole table into out, whose capacity
    // must be at least kCapacity (so nothing allocates). False when none was
    // published or the copy was torn by a write.
    bool Read(int32_t* program, EnvelopeSegments& out) const;
    // Any thread: tables published so far.
    uint32_t published() const { return sequence_.load(std::memory_order_acquire) / 2; }

private:
    std::atomic<uint32_t> sequence_{0};
    std::atomic<int32_t> program_{0};
    std::atomic<int32_t> count_{0};
    std::array<std::atomic<float>, kCapacity> levels_{};
    std::array<std::atomic<float>, kCapacity> rates_{};
    std::array<std::atomic<int32_t>, kCapacity> kinds_{};
};

}  // namespace tl::dsp
