// "Soundfont Oscillator": one voice of a SoundFont bank, started by a rising
// gate and tuned by a pitch voltage (1 V per octave; at 5 V a zone rooted at
// A4 plays at its recorded rate). "Velocity" chooses between velocity-split
// zones. The sample plays to its end (looping zones loop, and a falling gate
// ends only a loop of mode 3); there is no envelope. Channel slot 0 holds the
// preset the "Bank" and "Patch" plugs choose.
//
// The bank file ("File Name") is loaded when the engine is built.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "dsp/samples/sample_reader.h"
#include "dsp/samples/soundfont_bank.h"
#include "engine/ug_base.h"

namespace tl {

class ug_osc_sf : public ug_base {
public:
    enum Plug : int32_t { kFileName, kBank, kPatch, kGate, kPitch, kVelocity, kLeftOut, kRightOut };

    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_osc_sf>(); }
    // Construction.
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_osc_sf"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread.
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

    // Any thread (the panel): the bank played, or null; a note found only a
    // ROM sample.
    const dsp::SoundFontBank* bank() const { return bank_.get(); }
    bool rom_sample() const { return rom_sample_; }

private:
    // The slot the plugs choose for.
    static constexpr int32_t kSlot = 0;

    void NoteOn(float pitch, float velocity);
    void StopSound();
    void InstallRoutine();
    uint32_t IncrementAt(float pitch) const;

    void SilentRoutine(int32_t offset, int32_t count);
    void FixedPitchRoutine(int32_t offset, int32_t count);
    void StreamingPitchRoutine(int32_t offset, int32_t count);
    void GateScanRoutine(int32_t offset, int32_t count);
    template <bool kStreamingPitch>
    void Play(int32_t offset, int32_t count);

    std::string file_name_;
    int16_t bank_plug_ = 0;
    int16_t patch_plug_ = 0;
    float* gate_ = nullptr;
    float* pitch_ = nullptr;
    float* velocity_ = nullptr;
    float* left_ = nullptr;
    float* right_ = nullptr;

    std::shared_ptr<dsp::SoundFontBank> bank_;
    dsp::SampleReader reader_;
    const float* kernel_ = nullptr;
    ProcessRoutine sound_ = nullptr;  // what the gate scanner runs between edges
    bool gate_streaming_ = false;
    bool gate_high_ = false;  // the gate is above 0
    bool sounding_ = false;
    bool rom_sample_ = false;
    float reference_pitch_ = 0.5f;
};

}  // namespace tl
