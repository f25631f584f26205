// "MIDI Filter": passes the messages of its input that lie in a channel range
// and, for notes, a note range (and for note-ons a velocity range); every
// other channel message of a passing channel passes, and so does every
// system message. Messages move slice by slice in time order: one dated in
// a later slice waits in the input (and keeps the module awake) until then.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/midi_buffer.h"
#include "engine/ug_base.h"

namespace tl {

class ug_midi_filter final : public ug_base {
public:
    enum Plug : int32_t { kMidiIn, kMidiOut, kChannelLo, kChannelHi, kNoteLo, kNoteHi, kVelocityLo, kVelocityHi };

    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_midi_filter>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_midi_filter"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;

    // Audio thread.
    void Process(int32_t count) override;
    bool CanSleep() const override { return ug_base::CanSleep() && midi_in_.IsEmpty(); }
    // Whether a message (status in bits 0-7) passes the current ranges.
    bool Passes(uint32_t data) const;

private:
    midi_input midi_in_;
    UMidiBuffer* midi_out_ = nullptr;
    int16_t channel_lo_ = 1;
    int16_t channel_hi_ = 16;
    int16_t note_lo_ = 0;
    int16_t note_hi_ = 127;
    int16_t velocity_lo_ = 0;
    int16_t velocity_hi_ = 127;
};

}  // namespace tl
