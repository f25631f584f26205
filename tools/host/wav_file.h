// WAVE files for the command-line host: 32-bit float output, and input in the
// common PCM and float formats.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tl::host {

struct AudioBuffer {
    uint32_t sample_rate = 44100;
    std::vector<std::vector<float>> channels;  // one vector per channel, equal lengths
    size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// Writes IEEE float samples; false with a reason when the file cannot be written.
bool WriteFloatWav(const std::filesystem::path& path, const AudioBuffer& audio, std::string* error);

// Reads 8/16/24/32-bit PCM or 32/64-bit float WAVE data, mono or multichannel.
bool ReadWav(const std::filesystem::path& path, AudioBuffer* audio, std::string* error);

}  // namespace tl::host
