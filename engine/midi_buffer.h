// MIDI streams between modules. An output owns a UMidiBuffer ring; each input
// connected to it holds a midi_input reader with its own read position. The
// ring never overwrites an event a reader has not taken: a write that finds
// no room is refused and counted.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/engine_types.h"

namespace tl {

class ug_base;
class midi_input;

struct MidiEvent {
    SampleTime time = 0;
    uint32_t data = 0;  // status in bits 0-7, data bytes in bits 8-15 and 16-23
};

class UMidiBuffer {
public:
    // Room for a dense host block (several hundred events) after a merge.
    static constexpr int32_t kCapacity = 1024;

    UMidiBuffer();
    ~UMidiBuffer();
    UMidiBuffer(const UMidiBuffer&) = delete;
    UMidiBuffer& operator=(const UMidiBuffer&) = delete;

    // Audio thread. False (and counted) when a reader still holds
    // kCapacity - 1 unread events.
    bool Write(SampleTime time, uint32_t data);
    // Audio thread: events that still fit before the slowest reader is full.
    int32_t FreeSpace() const;
    // Any thread: writes refused since construction.
    uint64_t refused() const { return refused_.load(std::memory_order_relaxed); }

    int32_t write_index() const { return write_index_; }
    int32_t last_read_index() const { return last_read_index_; }

private:
    friend class midi_input;
    // Construction: readers the ring must not run over.
    void Attach(midi_input* reader);
    void Detach(midi_input* reader);

    int32_t last_read_index_ = 0;
    int32_t write_index_ = 0;
    MidiEvent events_[kCapacity];
    std::vector<midi_input*> readers_;
    std::atomic<uint64_t> refused_{0};
};

class midi_input {
public:
    midi_input() = default;
    ~midi_input();
    midi_input(const midi_input&) = delete;
    midi_input& operator=(const midi_input&) = delete;

    // Construction: read from this ring (nullptr detaches), starting at its
    // current write position.
    void SetBuffer(UMidiBuffer* buffer);
    UMidiBuffer* buffer() const { return buffer_; }

    // Audio thread.
    bool IsEmpty() const;
    const MidiEvent& Peek() const;
    MidiEvent Pop();
    // Audio thread: forget unread events (a reader that stops listening, such
    // as a suspended module, must not hold the writer back).
    void SkipAll();
    // Audio thread: whether the writer waits for this reader. A paused reader
    // is skipped when the ring checks for room.
    void SetPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }

    int32_t read_index() const { return read_index_; }

private:
    friend class UMidiBuffer;
    UMidiBuffer* buffer_ = nullptr;
    int32_t read_index_ = 0;
    bool paused_ = false;
};

}  // namespace tl
