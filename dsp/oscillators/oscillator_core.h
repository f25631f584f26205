// The band-limited oscillator's signal path, independent of the engine:
// wavetable reads with linear interpolation, band switching with a 20-sample
// cross-fade, hard sync with a 4-sample cross-fade, phase modulation, pulse
// from two saw reads, and white and pink noise.
//
// The owner binds the input and output buffers once, tells the core which
// inputs stream and what the static values are whenever an input changes
// status, and calls Process for each range of samples. The per-sample routine
// is chosen by pointer when something changes, never tested per sample.
//
// Threads: Setup and Bind on the construction thread; everything else on the
// audio thread (or during construction, before the engine starts). No member
// allocates.
#pragma once

#include <cstdint>

#include "dsp/oscillators/wavetable_set.h"
#include "dsp/tables/lookup_table.h"
#include "dsp/tables/pitch.h"

namespace tl::dsp {

enum class Waveform : int16_t {
    kSine = 0,
    kSaw = 1,
    kRamp = 2,
    kTriangle = 3,
    kPulse = 4,
    kWhiteNoise = 5,
    kPinkNoise = 6,
};

class OscillatorCore {
public:
    static constexpr int32_t kBandFadeSamples = 20;
    static constexpr int32_t kSyncFadeSamples = 4;

    struct Buffers {
        const float* pitch = nullptr;
        const float* pulse_width = nullptr;
        const float* sync = nullptr;
        const float* phase_mod = nullptr;
        const float* pm_depth = nullptr;
        float* out = nullptr;
    };

    // Construction: shared pitch table for the rate and the shared wavetables.
    void Setup(float sample_rate);
    // Construction: buffers every routine reads and writes (offsets index them).
    void Bind(const Buffers& buffers) { io_ = buffers; }

    // What the inputs do; set before SelectRoutine.
    Waveform waveform = Waveform::kSaw;
    FreqScale scale = FreqScale::kVoltPerOctave;
    bool smooth_peaks = true;
    bool pitch_streaming = false;
    bool pulse_width_streaming = false;
    bool phase_mod_streaming = false;
    bool sync_stopped = true;
    // The sync input took one new value: scan it once for an edge even though
    // it is not streaming.
    bool sync_value_changed = false;

    // After a waveform or "Smooth Peaks" change: the new set's richest table,
    // cross-fading to the band for `pitch`.
    void ChooseTableSet(float pitch);
    // The pitch (or its scale) took a constant value.
    void SetStaticPitch(float pitch);
    // The pulse width took a constant value.
    void SetStaticPulseWidth(float pulse_width);
    // Values the sync and phase-modulation edges are measured from.
    void ResetModulationHistory(float phase_mod, float sync);
    // After any change above.
    void SelectRoutine();

    // Writes count samples at out + offset, reading the inputs at offset.
    void Process(int32_t offset, int32_t count) {
        if (pitch_streaming && table_set_) BandSearch(Increment(io_.pitch[offset]));
        (this->*routine_)(offset, count);
    }

    // For tests and displays.
    uint32_t phase() const { return phase_; }
    uint32_t increment() const { return increment_; }
    const Uwavetable* current_table() const { return current_table_; }

private:
    using Routine = void (OscillatorCore::*)(int32_t offset, int32_t count);
    using Kernel = void (OscillatorCore::*)(const Uwavetable* table, int32_t offset, int32_t count, float* dst);
    enum class Shape { kRead, kNegated, kPulse };

    uint32_t Increment(float pitch) const { return pitch_to_increment(pitch, scale, *pitch_table_, sample_rate_); }
    void BandSearch(uint32_t increment);

    template <Shape S, bool kStreamPitch, bool kPhaseMod, bool kStreamWidth>
    void Run(const Uwavetable* table, int32_t offset, int32_t count, float* dst);
    template <Shape S, bool kStreamPitch, bool kPhaseMod>
    Kernel PickWidth() const;
    template <Shape S, bool kStreamPitch>
    Kernel PickPhaseMod() const;
    template <Shape S>
    Kernel PickPitch() const;

    // Routines.
    void KernelRoutine(int32_t offset, int32_t count);
    void BandFadeRoutine(int32_t offset, int32_t count);
    void SyncRoutine(int32_t offset, int32_t count);
    void WhiteNoiseRoutine(int32_t offset, int32_t count);
    void PinkNoiseRoutine(int32_t offset, int32_t count);
    void IdleOutput(int32_t offset, int32_t count) {}

    // The band fade or the plain kernel. A pass that does not commit leaves
    // the band state as it was (the discarded half of a sync cross-fade).
    void Inner(int32_t offset, int32_t count, float* dst, bool commit);
    void BandFade(int32_t offset, int32_t count, float* dst, bool commit);
    void SyncSegment(int32_t offset, int32_t count);

    Buffers io_;
    float sample_rate_ = 44100.0f;
    const ULookup_Integer* pitch_table_ = nullptr;
    const OscillatorWavetables* wavetables_ = nullptr;

    uint32_t phase_ = 0;
    uint32_t increment_ = 0;
    uint32_t band_high_ = 0xFFFFFFFFu;
    uint32_t band_low_ = 0xFFFFFFFFu;
    const Uwavetable* current_table_ = nullptr;
    const Uwavetable* target_table_ = nullptr;
    const WavetableSet* table_set_ = nullptr;
    float pink_[6] = {};
    uint32_t pulse_offset_ = 0x80000000u;
    uint32_t sync_jump_ = 0;
    int32_t sync_fade_ = 0;
    int32_t band_fade_ = 0;
    bool sync_low_ = false;
    float pm_prev_ = -999.0f;

    Kernel kernel_ = nullptr;
    Routine routine_ = &OscillatorCore::IdleOutput;
};

}  // namespace tl::dsp
