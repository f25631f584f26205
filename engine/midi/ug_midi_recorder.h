// "MIDI Recorder": writes the channel messages reaching its "MIDI In" (on
// one channel, or all) into a Standard MIDI File of format 0 whose ticks are
// milliseconds (SMPTE division 25 frames x 40 ticks). The file is created at
// Open with a placeholder header; the audio thread only appends the encoded
// events to a buffer reserved at Open (no system call per event), and Close
// (on the thread that stops the engine) writes them, an end-of-track event
// and the final header.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/midi_buffer.h"
#include "engine/ug_base.h"

namespace tl {

class ug_midi_recorder final : public ug_base {
public:
    enum Plug : int32_t { kFileName, kMidiIn, kChannel };
    // Bytes of events kept until Close: at most 7 per message, so a few
    // hundred thousand messages.
    static constexpr size_t kBufferBytes = 2u << 20;
    // The header written at Open and completed at Close.
    static constexpr size_t kHeaderBytes = 24;

    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_midi_recorder>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_midi_recorder"; }
    void ListInterface(InterfaceList& list) override;
    // Construction: creates the file and reserves the buffer.
    void Open() override;
    // Engine stop: completes the file.
    void Close() override;

    // Audio thread.
    void Process(int32_t count) override;
    void HandleEvent(ug_event* e) override;

    // Any thread after Close (or between blocks): messages that found the
    // buffer full.
    uint64_t dropped() const { return dropped_; }

private:
    // Audio thread: whole milliseconds since the engine started.
    uint64_t Milliseconds(SampleTime time) const;
    void Record(SampleTime time, uint32_t data);
    bool Append(const uint8_t* bytes, size_t n);

    std::string file_name_;
    midi_input midi_in_;
    int16_t channel_ = -1;

    std::string path_;
    std::ofstream file_;
    std::vector<uint8_t> events_;  // reserved at Open, never grown past it
    uint64_t last_ms_ = 0;
    uint64_t dropped_ = 0;
};

}  // namespace tl
