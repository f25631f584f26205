// Drives a loaded plug-in through a render the way a host's audio engine does:
// sample rate and block size, resume, one processEvents and one process call
// per block with every event in the block it falls in, suspend.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/host/wav_file.h"
#include "vst/vst2_host.h"

namespace tl::host {

struct StampedMidi {
    int64_t frame;
    uint8_t data[3];
};

struct HostMidiOut {
    int64_t frame;  // block start + deltaFrames
    int64_t block;  // index of the host block that delivered it
    int32_t delta;
    uint8_t data[3];
};

// A host parameter write: before the host block that holds `frame`, or before
// resume when frame is negative.
struct ParameterWrite {
    int32_t index;
    float value;
    int64_t frame;
};

struct RenderOptions {
    double seconds = 2.0;
    double sample_rate = 44100.0;
    int32_t block_size = 512;
    std::vector<StampedMidi> events;  // any order; sorted by frame (stable) before the render
    const AudioBuffer* input = nullptr;  // host input channels, reused cyclically if fewer
    std::vector<ParameterWrite> parameters;  // any order; stable by frame
    int32_t program = -1;                    // set before resume when >= 0
    const std::vector<uint8_t>* state = nullptr;  // setChunk before resume
    bool save_state = false;                 // getChunk after the render
    bool preset = false;                     // state chunks hold one program, not the bank
    // End after the block in which our plug-in's engine asked to stop (a MIDI
    // file played to its end); seconds is then the longest render.
    bool until_stop = false;
    // Called after every block with the frames done and the frames asked for.
    std::function<void(int64_t done, int64_t total)> on_block;
};

struct RenderResult {
    AudioBuffer audio;
    std::vector<HostMidiOut> midi_out;
    size_t events_dropped = 0;  // stamped at or after the end of the render
    std::vector<uint8_t> state;  // the chunk after the render, when asked for
    bool stopped = false;         // until_stop ended the render early
    // Automation the plug-in reported: host parameter index and value, with
    // the index of the block after which it came.
    struct Automation {
        int64_t block;
        int32_t index;
        float value;
    };
    std::vector<Automation> automation;
};

// "INDEX=VALUE[@FRAME]" of --param.
bool ParseParameterWrite(const std::string& spec, ParameterWrite* write, std::string* error);

bool Render(vsthost::HostedPlugin& plugin, const RenderOptions& options, RenderResult* result, std::string* error);

// "--note KEY@SECONDS[+LENGTH][:VELOCITY]": KEY is a MIDI number or a name
// such as C4, F#3 or Bb2 (C4 = 60). Without a length the note is held to the
// end. Adds the note-on (and note-off) at the given rate.
bool ParseNoteSpec(const std::string& spec, double sample_rate, std::vector<StampedMidi>* events, std::string* error);

// One JSON object per line: {"frame": N, "data": [status, data1, data2]};
// other fields are ignored and blank lines skipped. A line that is not such an
// object fails with "line N: " and what is wrong with it.
bool ParseEventLines(const std::string& text, std::vector<StampedMidi>* events, std::string* error);
std::string FormatEventLine(const HostMidiOut& e);

}  // namespace tl::host
