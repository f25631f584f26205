/*
 * Implements a ring with one writer and several readers, each with its own read position. Write
 * first asks FreeSpace how far the slowest unpaused reader lags, and paused readers are pushed
 * along instead. Either side may be destroyed first, because both destructors undo the link.
 */
#include "engine/midi_buffer.h"

#include <algorithm>

namespace tl {

UMidiBuffer::UMidiBuffer() = default;

UMidiBuffer::~UMidiBuffer() {
    for (midi_input* r : readers_) r->buffer_ = nullptr;
}

void UMidiBuffer::Attach(midi_input* reader) { readers_.push_back(reader); }

void UMidiBuffer::Detach(midi_input* reader) { std::erase(readers_, reader); }

int32_t UMidiBuffer::FreeSpace() const {
    int32_t most_unread = 0;
    for (const midi_input* r : readers_) {
        if (r->paused_) continue;
        // Adding kCapacity keeps the remainder positive after the write index wraps: write 3 and
        // read 1020 give 7 unread.
        int32_t unread = (write_index_ - r->read_index_ + kCapacity) % kCapacity;
        most_unread = std::max(most_unread, unread);
    }
    // One slot stays empty, because equal indexes mean that nothing is unread.
    return kCapacity - 1 - most_unread;
}

bool UMidiBuffer::Write(SampleTime time, uint32_t data) {
    if (FreeSpace() <= 0) {
        refused_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    events_[write_index_] = MidiEvent{time, data};
    write_index_ = (write_index_ + 1) % kCapacity;
    // A paused reader that the writer laps would see garbage: keep it at
    // most one ring behind by moving it along.
    for (midi_input* r : readers_)
        if (r->paused_ && r->read_index_ == write_index_) r->read_index_ = (r->read_index_ + 1) % kCapacity;
    return true;
}

midi_input::~midi_input() { SetBuffer(nullptr); }

void midi_input::SetBuffer(UMidiBuffer* buffer) {
    if (buffer_) buffer_->Detach(this);
    buffer_ = buffer;
    if (buffer_) {
        buffer_->Attach(this);
        read_index_ = buffer_->write_index_;
    }
}

bool midi_input::IsEmpty() const { return !buffer_ || read_index_ == buffer_->write_index_; }

const MidiEvent& midi_input::Peek() const { return buffer_->events_[read_index_]; }

// Call only when IsEmpty is false; neither the buffer pointer nor the position is checked here.
MidiEvent midi_input::Pop() {
    MidiEvent e = buffer_->events_[read_index_];
    read_index_ = (read_index_ + 1) % UMidiBuffer::kCapacity;
    buffer_->last_read_index_ = read_index_;
    return e;
}

void midi_input::SkipAll() {
    if (buffer_) read_index_ = buffer_->write_index_;
}

}  // namespace tl
