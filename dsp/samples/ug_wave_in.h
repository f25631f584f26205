// "Audio In": plays a WAVE file (8- or 16-bit PCM or 32-bit float, mono or
// stereo) from disk or from the patch's embedded files. Each rising "Gate"
// starts the file from its beginning; "Pitch Shift" transposes it (1 V per
// octave, 5 V the recorded pitch); a sampler-chunk loop repeats while the
// gate is high, then the file runs on to its end. Output is interpolated
// with the "Sine-C Interpolation" kernel; full scale is 5 V.
//
// The whole file is read into memory when the engine is built; the audio
// thread converts it through a 4096-entry buffer and never touches the disk.
// A new "File Name" while running takes effect at the next start of the
// sound. The "Soundcard In" mode has no audio path in the plug-in.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "dsp/samples/wave_file.h"
#include "engine/ug_base.h"

namespace tl {

class ug_wave_in : public ug_base {
public:
    enum Plug : int32_t { kGate, kPitchShift, kLeftOut, kRightOut, kFileName, kMode };
    enum Mode : int16_t { kFileMode = 0, kSoundcardMode = 1 };
    static constexpr int32_t kBufferSize = 4096;

    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_wave_in>(); }
    // Construction.
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_wave_in"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

private:
    // Samples the engine runs before a change of mode or file is one the user
    // made while the sound plays.
    static constexpr SampleTime kSettleSamples = 6;

    // Construction: reads the file; false (after its message) when it fails.
    bool OpenFile();
    void StartPlayback(int32_t buffer_offset);
    // True at the end of the data.
    bool Refill(bool gate_high);
    void SetIncrement(float pitch);
    void ChooseSound();

    void SilentRoutine(int32_t offset, int32_t count);
    void SilenceThenIdle(int32_t offset, int32_t count);
    void GateScanRoutine(int32_t offset, int32_t count);
    template <int kChannels, bool kStreamingPitch>
    void Play(int32_t offset, int32_t count);

    std::string file_name_;
    int16_t mode_ = kSoundcardMode;
    float* gate_ = nullptr;
    float* pitch_ = nullptr;
    float* left_ = nullptr;
    float* right_ = nullptr;

    dsp::WaveData wave_;
    std::string last_opened_;  // empty when no file is open
    bool file_open_ = false;
    bool playing_ = false;
    std::array<float, kBufferSize> buffer_{};
    int32_t read_pointer_ = 0;
    int32_t refill_limit_ = 0;
    uint32_t bytes_read_ = 0;
    uint32_t phase_ = 0;
    uint32_t increment_ = 0;
    bool gate_state_ = false;
    int32_t gate_status_ = ST_STOP;
    int32_t pitch_status_ = ST_STOP;
    const float* kernel_ = nullptr;
    ProcessRoutine sound_ = nullptr;
};

}  // namespace tl
