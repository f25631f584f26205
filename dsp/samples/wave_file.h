// WAVE files: reading one whole for the player, and the 44-byte header the
// recorder writes. A file is outside input: "fmt " must hold at least its 16
// basic bytes and a channel, the data is cut to the whole frames present,
// and a sampler-chunk loop that does not lie inside the data (or would jump
// back by nothing) is no loop.
//
// Construction / UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tl::archive {
class ByteSource;
}

namespace tl::dsp {

struct WaveData {
    uint16_t format_tag = 0;  // 1 PCM, 3 IEEE float
    uint16_t channels = 0;
    uint32_t sample_rate = 0;
    uint16_t bits = 0;
    std::vector<uint8_t> data;  // whole frames only
    // The first sampler loop as byte positions in data, end exclusive; none
    // when has_loop is false.
    bool has_loop = false;
    uint32_t loop_start = 0;
    uint32_t loop_end = 0;

    uint32_t BytesPerFrame() const { return uint32_t(bits / 8) * channels; }
};

enum class WaveError {
    kNone,
    kCantOpen,       // not a RIFF file (or no file)
    kNotWave,        // no usable format record, or no data chunk
    kMultichannel,   // more than two channels
    kPcmDepth,       // PCM of other than 8 or 16 bits, or float of other than 32
    kNotPcmOrFloat,  // another format tag
};

// Reads a whole WAVE file into memory.
WaveError ReadWave(archive::ByteSource& source, WaveData& wave);

// The user's message for an error; name is the file name as given.
std::string WaveErrorMessage(WaveError error, const std::string& name);

// The 44-byte header of a PCM (16-bit) or float (32-bit) file.
std::vector<uint8_t> WaveHeader(uint16_t channels, uint16_t bits, uint32_t sample_rate, uint32_t frames);

}  // namespace tl::dsp
