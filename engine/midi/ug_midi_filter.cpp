/*
 * Moves messages from input to output, dropping those outside the set ranges. Process takes only
 * what is due before the end of the current slice and asks Passes about each message. Receivers
 * are woken once after the loop, and only if something was written.
 */
#include "engine/midi/ug_midi_filter.h"

#include "engine/tl_audio_master.h"

namespace tl {

void ug_midi_filter::ListInterface(InterfaceList& list) {
    list.Add(kMidiIn, ValuePlug(&midi_in_, DR_IN, DT_MIDI, "MIDI In", "", "", 0, "MIDI Input Plug"));
    list.Add(kMidiOut, ValuePlug(&midi_out_, DR_OUT, DT_MIDI, "MIDI Out", "", "", 0, "MIDI Output Plug"));
    list.Add(kChannelLo, ValuePlug(&channel_lo_, DR_IN, DT_ENUM, "Channel Lo", "1", "range 1,16", IO_AUTO_AUDIO_IN,
                                   "MIDI Channel Low"));
    list.Add(kChannelHi, ValuePlug(&channel_hi_, DR_IN, DT_ENUM, "Channel Hi", "16", "range 1,16", IO_AUTO_AUDIO_IN,
                                   "MIDI Channel Hi"));
    list.Add(kNoteLo, ValuePlug(&note_lo_, DR_IN, DT_ENUM, "Note Lo", "0", "range 0,127", IO_AUTO_AUDIO_IN, "Note Low"));
    list.Add(kNoteHi, ValuePlug(&note_hi_, DR_IN, DT_ENUM, "Note Hi", "127", "range 0,127", IO_AUTO_AUDIO_IN, "Note Hi"));
    list.Add(kVelocityLo, ValuePlug(&velocity_lo_, DR_IN, DT_ENUM, "Velocity Lo", "0", "range 0,127", IO_AUTO_AUDIO_IN,
                                    "Velocity Low"));
    list.Add(kVelocityHi, ValuePlug(&velocity_hi_, DR_IN, DT_ENUM, "Velocity Hi", "127", "range 0,127",
                                    IO_AUTO_AUDIO_IN, "Velocity Hi"));
}

void ug_midi_filter::Open() {
    ug_base::Open();
    SetRoutine(&ug_midi_filter::IdleRoutine);
}

bool ug_midi_filter::Passes(uint32_t data) const {
    const int32_t status = int32_t(data & 0xFF);
    // This test must precede the channel test, because the low four bits of a system status are
    // not a channel.
    if (status >= 0xF0) return true;
    const int32_t channel = status & 0x0F;
    // The limits count from 1 and the status bits from 0: limits 1 and 16 accept 0 to 15. If the
    // low limit is above the high one, no channel message passes.
    if (channel < channel_lo_ - 1 || channel > channel_hi_ - 1) return false;
    const int32_t note = int32_t((data >> 8) & 0x7F);
    const int32_t velocity = int32_t((data >> 16) & 0x7F);
    const int32_t kind = status & 0xF0;
    // Only note-offs and note-ons are held to the note range; polyphonic key pressure passes here,
    // although it also carries a note number.
    if (kind != 0x80 && kind != 0x90) return true;
    if (note < note_lo_ || note > note_hi_) return false;
    // A note-on of velocity 0 ends a note, as a note-off does: it passes
    // whatever its velocity, or the note would hang.
    if (kind == 0x80 || velocity == 0) return true;
    return velocity >= velocity_lo_ && velocity <= velocity_hi_;
}

void ug_midi_filter::Process(int32_t count) {
    // The end is exclusive: a message dated exactly there stays in the input for a later slice.
    const SampleTime end = master->SliceEnd();
    bool wrote = false;
    // A full output leaves the rest in the input rather than losing it.
    while (!midi_in_.IsEmpty() && midi_in_.Peek().time < end && midi_out_->FreeSpace() > 0) {
        const MidiEvent e = midi_in_.Pop();
        // The message has already been popped, so a rejected one is used up and the loop moves on
        // to the next.
        if (!Passes(e.data)) continue;
        midi_out_->Write(e.time, e.data);
        wrote = true;
    }
    if (wrote) WakeReceivers(GetPlug(kMidiOut));
    ug_base::Process(count);
}

}  // namespace tl
