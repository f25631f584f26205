// "Audio Out": records its inputs into a WAVE file (16-bit PCM or 32-bit
// float; stereo when "Right" is wired) for "Sample Time" seconds, then asks
// the engine to stop. The header is written when the engine closes, and the
// file may then be played once through the host application ("Play
// Wavefile"). The audio thread only converts samples into a bounded ring;
// the file writer's worker thread does every disk write. The "Speaker" mode
// has no audio path in the plug-in; "No Audio" only times the run.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dsp/samples/wave_writer.h"
#include "engine/ug_base.h"

namespace tl {

class ug_wave_out : public ug_base {
public:
    enum Plug : int32_t { kLeft, kRight, kFileName, kMode, kSampleTime, kPlayWavefile, kReportStats, kFormat };
    enum Mode : int16_t { kFileMode = 0, kSpeakerMode = 1, kNoAudioMode = 2 };
    enum Format : int16_t { k16Bit = 0, kFloat = 1 };

    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_wave_out>(); }
    // Construction.
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_wave_out"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Engine stop: finishes the file.
    void Close() override;
    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

    // Any thread: frames the ring had no room for.
    uint64_t dropped_frames() const;

private:
    // Samples the engine runs before a change of mode or file is one the user
    // made while the sound plays.
    static constexpr SampleTime kSettleSamples = 6;

    // Frames converted at a time.
    static constexpr int32_t kChunkFrames = 256;

    template <int kChannels, bool kFloatFormat>
    void Record(int32_t offset, int32_t count);
    void StopRequest();

    float* left_ = nullptr;
    float* right_ = nullptr;
    std::string file_name_;
    int16_t mode_ = kSpeakerMode;
    double sample_time_ = 4.0;
    bool play_when_done_ = true;
    bool report_stats_ = false;
    int16_t format_ = k16Bit;

    int32_t channels_ = 1;
    int32_t bits_ = 16;
    std::string path_;
    dsp::WaveFileWriter writer_;
    uint64_t frames_recorded_ = 0;
    uint64_t frame_limit_ = 0;
    uint64_t frames_written_ = 0;  // "No Audio": what the header would count
    bool write_error_reported_ = false;
    bool timing_ = false;
    std::chrono::steady_clock::time_point started_;
    std::array<uint8_t, kChunkFrames * 2 * 4> chunk_{};
};

}  // namespace tl
