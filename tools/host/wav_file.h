// WAVE files for the command-line host: 16-bit, 24-bit or 32-bit float
// output, and input in the common PCM and float formats.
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

enum class SampleFormat { kPcm16, kPcm24, kFloat32 };

// Writes the samples in the format; false with a reason when the file cannot
// be written.
bool WriteWav(const std::filesystem::path& path, const AudioBuffer& audio, SampleFormat format, std::string* error);
bool WriteFloatWav(const std::filesystem::path& path, const AudioBuffer& audio, std::string* error);

// A sample as a signed integer of `bits` bits (16 or 24): scaled by
// 2^(bits-1), rounded to nearest, clipped to the integer range. NaN is 0.
int32_t ToPcm(float sample, int bits);

// Reads 8/16/24/32-bit PCM or 32/64-bit float WAVE data, mono or multichannel.
bool ReadWav(const std::filesystem::path& path, AudioBuffer* audio, std::string* error);

}  // namespace tl::host
