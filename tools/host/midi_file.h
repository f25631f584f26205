// Standard MIDI Files (format 0 and 1) read into channel messages on one
// timeline in seconds, with the file's tempo map applied.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tl::host {

struct TimedMidi {
    double seconds;
    uint8_t data[3];  // status and up to two data bytes (unused ones zero)
};

// Channel messages only (system exclusive and meta events are dropped), in
// time order; ties keep track order, then file order. Metrical and SMPTE
// time. False with a reason on a malformed or damaged file. The bytes are
// read by the engine's own reader (engine/midi/midi_file.h).
bool ReadMidiFile(const std::filesystem::path& path, std::vector<TimedMidi>* events, std::string* error);
bool ParseMidiFile(const std::vector<uint8_t>& bytes, std::vector<TimedMidi>* events, std::string* error);

}  // namespace tl::host
