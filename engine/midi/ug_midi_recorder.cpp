/*
 * Collects channel messages in memory while the engine runs and completes the MIDI file when it
 * stops. Open creates the file with a track length of 0 and reserves the buffer; HandleEvent
 * passes each MIDI event to Record, which encodes it with the time since the last stored one, and
 * Append adds it if it fits. Close writes the buffer and then goes back to fill in the real
 * length. An open file_ is the shared sign that recording is possible: if Open fails, Record and
 * Close leave the file alone.
 */
#include "engine/midi/ug_midi_recorder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/midi/midi_file.h"
#include "engine/tl_audio_master.h"
#include "registry/module_registry.h"

namespace tl {

namespace {

// The header chunk (8 bytes long: format 0, one track, the division and two
// zero bytes) and the track chunk's start, with the track's length.
void FillHeader(uint8_t* h, uint32_t track_length) {
    const uint8_t fixed[20] = {'M', 'T', 'h', 'd', 0, 0, 0, 8, 0, 0, 0, 1,
                               0xE7, 0x28,  // -25 frames per second, 40 ticks per frame: milliseconds
                               0, 0, 'M', 'T', 'r', 'k'};
    std::copy(fixed, fixed + 20, h);
    // MIDI files store numbers high byte first: a length of 300 becomes 00 00 01 2C.
    h[20] = uint8_t(track_length >> 24);
    h[21] = uint8_t(track_length >> 16);
    h[22] = uint8_t(track_length >> 8);
    h[23] = uint8_t(track_length);
}

}  // namespace

void ug_midi_recorder::ListInterface(InterfaceList& list) {
    list.Add(kFileName, ValuePlug(&file_name_, DR_IN, DT_TEXT, "File Name", "Tonelat", "mid", IO_EDITOR_HINT,
                                  "A MIDI (*.mid) file."));
    list.Add(kMidiIn, ValuePlug(&midi_in_, DR_IN, DT_MIDI, "MIDI In", ""));
    list.Add(kChannel, ValuePlug(&channel_, DR_IN, DT_ENUM, "Channel", "-1",
                                 "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
                                 IO_AUTO_AUDIO_IN | IO_IGNORE_PROGRAM_CHANGE, "MIDI Channel"));
}

void ug_midi_recorder::Open() {
    ug_base::Open();
    SetRoutine(&ug_midi_recorder::IdleRoutine);
    path_ = master->registry().CompletePath(file_name_, "mid");
    file_.open(std::filesystem::path(path_), std::ios::binary | std::ios::trunc);
    uint8_t header[kHeaderBytes];
    FillHeader(header, 0);
    if (file_) file_.write(reinterpret_cast<const char*>(header), std::streamsize(kHeaderBytes));
    if (!file_) {
        // Leaves file_ closed, which is what Record and Close test.
        file_.close();
        Message("File open error : " + path_);
        master->RequestStop();
        return;
    }
    events_.clear();
    // This capacity is the limit Append checks, so adding events never reallocates on the audio
    // thread.
    events_.reserve(kBufferBytes);
}

void ug_midi_recorder::Process(int32_t count) {
    TransferMidi(midi_in_, channel_, 0);
    ug_base::Process(count);
}

void ug_midi_recorder::HandleEvent(ug_event* e) {
    if (e->kind == UET_MIDI)
        Record(e->time, uint32_t(e->param1));
    else
        ug_base::HandleEvent(e);
}

// At 44100 Hz, sample 66150 is one whole second plus 22050 samples: 1000 + 500 = 1500 ms. Each
// result is rounded down from the absolute time, so rounding does not add up over a recording.
uint64_t ug_midi_recorder::Milliseconds(SampleTime time) const {
    const float rate = master->sample_rate();
    const uint64_t whole_rate = uint64_t(rate);
    if (rate >= 1.0f && float(whole_rate) == rate) {
        // Exact, and no product that could overflow.
        return time / whole_rate * 1000 + time % whole_rate * 1000 / whole_rate;
    }
    // For a rate that is not a whole number; a rate of zero or less gives 0 instead of a division
    // by it.
    return rate > 0.0f ? uint64_t(std::floor(static_cast<long double>(time) * 1000.0L / rate)) : 0;
}

// Stores all n bytes or none, so the buffer never ends in half an event. Each refusal is counted,
// but only the first is reported.
bool ug_midi_recorder::Append(const uint8_t* bytes, size_t n) {
    if (events_.size() + n > events_.capacity()) {
        if (dropped_++ == 0) Message("The recording is full: later MIDI is not recorded");
        return false;
    }
    events_.insert(events_.end(), bytes, bytes + n);
    return true;
}

void ug_midi_recorder::Record(SampleTime time, uint32_t data) {
    if (!file_.is_open()) return;
    uint8_t status = uint8_t(data & 0xFF);
    if (status < 0x80 || status >= 0xF0) return;  // system messages are not recorded
    // Cut to seven bits, because a set top bit would make a data byte look like a status byte in
    // the file.
    const uint8_t d1 = uint8_t((data >> 8) & 0x7F);
    uint8_t d2 = uint8_t((data >> 16) & 0x7F);
    // A note-on of velocity 0 means note-off, so 0x93 is stored as 0x83 with velocity 0.
    if ((status & 0xF0) == 0x90 && d2 == 0) status = uint8_t(0x80 | (status & 0x0F));

    const uint64_t ms = Milliseconds(time);
    // Time since the last stored event; an event with an earlier time gets 0, as a delta cannot be
    // negative.
    uint64_t delta = ms > last_ms_ ? ms - last_ms_ : 0;
    uint8_t bytes[16];
    // A gap longer than a quantity holds (about 74 hours) is carried by empty
    // text events.
    while (delta > 0x0FFFFFFF) {
        int32_t n = smf::WriteQuantity(0x0FFFFFFF, bytes);
        bytes[n++] = 0xFF;
        bytes[n++] = 0x01;
        bytes[n++] = 0x00;
        if (!Append(bytes, size_t(n))) return;
        delta -= 0x0FFFFFFF;
        // Moves with each filler stored, so if a later Append fails, last_ms_ still matches the
        // end of the buffer.
        last_ms_ += 0x0FFFFFFF;
    }
    int32_t n = smf::WriteQuantity(uint32_t(delta), bytes);
    bytes[n++] = status;
    bytes[n++] = d1;
    if (smf::DataBytesOf(status) == 2) bytes[n++] = d2;
    // Advanced only when the event was stored. After a refused one, the next delta still counts
    // from the last event in the buffer.
    if (Append(bytes, size_t(n))) last_ms_ = ms;
}

void ug_midi_recorder::Close() {
    if (file_.is_open()) {
        static const uint8_t kEndOfTrack[4] = {0x00, 0xFF, 0x2F, 0x00};
        // Counts the events and the end-of-track event, but not the chunk's own name and length
        // field.
        const uint64_t track_length = events_.size() + sizeof kEndOfTrack;
        uint8_t header[kHeaderBytes];
        FillHeader(header, uint32_t(track_length));
        file_.write(reinterpret_cast<const char*>(events_.data()), std::streamsize(events_.size()));
        file_.write(reinterpret_cast<const char*>(kEndOfTrack), sizeof kEndOfTrack);
        // Back to the start, to replace the placeholder header now that the length is known.
        file_.seekp(0);
        file_.write(reinterpret_cast<const char*>(header), std::streamsize(kHeaderBytes));
        file_.close();
        // Tested after close, which flushes the stream, so a failure in that last write is noticed
        // too.
        if (!file_) {
            Message("Error writing file");
            master->RequestStop();
        }
    }
    events_ = {};
    ug_base::Close();
}

}  // namespace tl
