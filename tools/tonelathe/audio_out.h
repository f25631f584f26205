// What `tonelathe render` writes: WAVE in 16-bit, 24-bit or float, and FLAC
// when the tool was built with libsndfile. And the progress line of a long
// render.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "tools/host/wav_file.h"

namespace tl::cli {

enum class AudioFormat { kWav16, kWav24, kWavFloat, kFlac };

// "16", "24", "float" or "flac"; false for anything else.
bool ParseAudioFormat(const std::string& text, AudioFormat* format);
// The format a file name asks for when --format is not given: FLAC for a
// .flac name (any case), else float WAVE.
AudioFormat AudioFormatFor(const std::filesystem::path& path);
bool FlacAvailable();

// False with a reason; FLAC without libsndfile says so.
bool WriteAudio(const std::filesystem::path& path, const host::AudioBuffer& audio, AudioFormat format,
                std::string* error);

// Frames done and speed as a multiple of real time, redrawn on stderr with a
// carriage return at most ten times a second; the last state stays as a line
// of its own. Silent when disabled.
class RenderProgress {
public:
    RenderProgress(bool enabled, double sample_rate);
    void Update(int64_t done, int64_t total);
    // Ends the line (when anything was drawn).
    void Finish();

private:
    void Draw(int64_t done, int64_t total);

    bool enabled_;
    bool drawn_ = false;
    double sample_rate_;
    int64_t done_ = 0, total_ = 0;
    std::chrono::steady_clock::time_point start_, last_draw_;
};

}  // namespace tl::cli
