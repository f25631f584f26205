// "Soundfont Player": a polyphonic instrument playing a SoundFont bank. It is
// the note source of its container: the prototype reads MIDI on every
// channel and gives each note a voice; each voice plays the zone its note
// finds in the slot of its MIDI channel, shaped by a linear envelope from the
// zone's volume-envelope times (velocity chooses a zone, not a loudness).
// Program changes and bank selects choose presets per channel; channel 10
// plays bank 128. A note restarted on its own key fades the old voice in
// about 5 ms.
//
// The bank file and the channel selections come from the patch (the
// module's stored text per program: the file's path, then bank and preset
// for each channel) and are loaded when the engine is built.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/samples/sample_reader.h"
#include "dsp/samples/soundfont_bank.h"
#include "engine/midi/ug_notesource.h"

namespace tl {

class ug_sample_player2 : public ug_notesource {
public:
    enum Plug : int32_t { kLeftOut = kMidiIn + 1, kRightOut, kBank, kPatch };
    // Notification codes: the panel chose new channel selections (stored
    // text of the current program), or a new bank.
    static constexpr int32_t kReapplySelections = 1;
    static constexpr int32_t kNewBank = 9;
    // The release time parameter (volts) of a stolen note: about 4.9 ms.
    static constexpr float kStolenRelease = -1.0f;

    ug_sample_player2();
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_sample_player2>(); }
    // Construction.
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_sample_player2"; }
    void ListInterface(InterfaceList& list) override;
    void TakeStoredValues(const StoredValues& values) override;
    void Open() override;

    // Audio thread.
    void HandleEvent(ug_event* e) override;
    void OnUiNotify(int32_t code, int32_t value) override;
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;
    void ProgramChange(int32_t channel, int32_t program) override;

    // Any thread (the panel): the bank the module plays (null when none
    // loaded); a note found only a ROM sample since the last selection.
    const dsp::SoundFontBank* bank() const { return bank_.get(); }
    bool rom_sample() const { return rom_sample_.load(std::memory_order_relaxed); }

protected:
    void OnMidi(SampleTime time, uint32_t data) override;
    void OnBankSelect(int32_t channel, int32_t value) override;
    void OnNoteOn(int32_t channel, int32_t note, int32_t velocity) override;
    void OnNoteOff(int32_t channel, int32_t note, int32_t velocity) override;
    void OnNoteStolen(int32_t channel, int32_t note, int32_t velocity) override;
    void OnPitchBend(float value) override;

private:
    enum State : int32_t { kAttack, kDecay, kSustain, kRelease, kIdle };
    static constexpr SampleTime kHolding = ~SampleTime(0);

    ug_sample_player2& PrototypeModule();
    // Construction: the banks of every program's file.
    void LoadBanks();
    // Audio thread: the channel selections of a stored text.
    void ApplySelections(std::string_view text);
    void SelectionChanged();
    void UpdateIncrement();
    void StartSegment(float target, float parameter);
    void SegmentStep();
    void VoiceEnds();

    void SilentRoutine(int32_t offset, int32_t count);
    void MonoRoutine(int32_t offset, int32_t count);
    void StereoRoutine(int32_t offset, int32_t count);
    void EndingRoutine(int32_t offset, int32_t count);
    template <bool kStereo>
    void Play(int32_t offset, int32_t count);

    float* left_ = nullptr;
    float* right_ = nullptr;
    int16_t bank_plug_ = 0;
    int16_t patch_plug_ = 0;
    int16_t applied_bank_plug_ = 0;
    int16_t applied_patch_plug_ = 0;
    // The channel whose selection the "Bank" and "Patch" plugs set (the one
    // the panel shows).
    int32_t panel_channel_ = 0;

    // Patch memory (prototype).
    std::vector<std::string> program_texts_;
    int32_t program_ = 0;
    std::vector<std::shared_ptr<const dsp::SoundFontFile>> program_files_;  // per program text
    // The prototype's channel slots, shared by every voice.
    std::shared_ptr<dsp::SoundFontBank> bank_;
    std::atomic<bool> rom_sample_{false};

    dsp::SampleReader reader_;
    const float* kernel_ = nullptr;
    float level_ = 0.0f;
    float level_step_ = 0.0f;
    SampleTime segment_end_ = kHolding;
    int32_t state_ = kIdle;
    float attack_ = 0.0f, decay_ = 0.0f, release_ = 0.0f, sustain_ = 0.0f;
    float bend_ = 0.0f;
};

}  // namespace tl
