/*
 * Renders waveforms from a 32-bit phase whose overflow is the cycle wrap: the top bits index a
 * wavetable and the rest interpolate. SelectRoutine turns the waveform and streaming flags into a
 * templated kernel and an outer routine, which runs that kernel plainly, through a band
 * cross-fade, or in segments split at sync edges. BandSearch picks the table that suits the
 * increment, and BandFade mixes towards it before making it current. The choice stays in force
 * until SelectRoutine runs again, so the flags must be set before that call. Noise bypasses the
 * tables and advances a shared generator.
 */
#include "dsp/oscillators/oscillator_core.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TL_OSCILLATOR_SSE2 1
#endif

#include "dsp/oscillators/noise_generator.h"
#include "dsp/tables/named_tables.h"

namespace tl::dsp {
namespace {

// Counts the halvings of the table size and takes them from 32. With 512 points, for example, 9
// halvings give a shift of 23: 9 index bits and 23 fraction bits. The size must be a power of two
// for the index to span the whole table.
constexpr int32_t kIndexShift = [] {
    int32_t shift = 32;
    for (int32_t p = kOscillatorTablePoints; p > 1; p >>= 1) --shift;
    return shift;
}();
constexpr uint32_t kFractionMask = (1u << kIndexShift) - 1u;
constexpr float kFractionScale = 1.0f / float(1u << kIndexShift);

// The last index also reads its successor, so a table needs one entry beyond its points. With a
// shift of 23, phase 0x00C00000 gives index 1 and fraction 0.5, halfway between t[1] and t[2].
inline float ReadTable(const float* t, uint32_t phase) {
    const uint32_t i = phase >> kIndexShift;
    const float f = float(phase & kFractionMask) * kFractionScale;
    return t[i] + (t[i + 1] - t[i]) * f;
}

#ifdef TL_OSCILLATOR_SSE2
// t[i] and t[i + 1] in the two low lanes.
inline __m128 ReadPair(const float* t, uint32_t i) {
    // This 8-byte load has no alignment requirement, so odd indices work as well as even ones.
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + i)));
}

// Four samples of ReadTable at a fixed increment, from *phase on, with the
// same operations in the same order (so the same floats); negated for a
// ramp. Returns how many samples it wrote (a multiple of four); the caller
// writes the rest one at a time.
template <bool kNegate>
int32_t ReadTableFours(const float* t, uint32_t* phase, uint32_t increment, int32_t count, float* dst) {
    const int32_t fours = count & ~3;
    if (fours == 0) return 0;
    // The lanes hold the phases of four consecutive samples. Their 32-bit additions wrap just as
    // the scalar phase does.
    __m128i p = _mm_add_epi32(_mm_set1_epi32(int32_t(*phase)),
                              _mm_setr_epi32(0, int32_t(increment), int32_t(2 * increment), int32_t(3 * increment)));
    const __m128i step = _mm_set1_epi32(int32_t(4 * increment));
    const __m128i fraction_mask = _mm_set1_epi32(int32_t(kFractionMask));
    const __m128 fraction_scale = _mm_set1_ps(kFractionScale);
    for (int32_t k = 0; k < fours; k += 4) {
        const __m128i index = _mm_srli_epi32(p, kIndexShift);
        // The conversion is signed, but the mask has cleared the top bits, so the value is never
        // negative and matches the unsigned scalar conversion.
        const __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(p, fraction_mask)), fraction_scale);
        // Each entry and its successor in one 8-byte load, then regrouped.
        const __m128 p0 = ReadPair(t, uint32_t(_mm_cvtsi128_si32(index)));
        const __m128 p1 = ReadPair(t, uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(index, 1))));
        const __m128 p2 = ReadPair(t, uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(index, 2))));
        const __m128 p3 = ReadPair(t, uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(index, 3))));
        const __m128 p01 = _mm_unpacklo_ps(p0, p1);  // t[i0], t[i1], t[i0 + 1], t[i1 + 1]
        const __m128 p23 = _mm_unpacklo_ps(p2, p3);
        const __m128 a = _mm_movelh_ps(p01, p23);
        // movehl takes its low half from the second argument, hence the swapped order: a holds the
        // four entries and b their four successors, both in sample order.
        const __m128 b = _mm_movehl_ps(p23, p01);
        __m128 y = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), f));
        if constexpr (kNegate) y = _mm_xor_ps(y, _mm_set1_ps(-0.0f));
        _mm_storeu_ps(dst + k, y);
        p = _mm_add_epi32(p, step);
    }
    *phase += uint32_t(fours) * increment;
    return fours;
}
#endif

// Phase offset of a pulse: the second saw read lags by (1 - width) half
// cycles, so width 0 is a square wave.
inline uint32_t PulseOffset(float width) {
    // The negated comparison also catches NaN, which becomes -0.99. The two limits keep the lag
    // away from zero and from a full cycle, where both saw reads would coincide and cancel to
    // silence.
    if (!(width >= -0.99f)) width = -0.99f;
    if (width > 0.99f) width = 0.99f;
    // Width 0 gives 2147483648, half a cycle. Width -0.99 gives 1.99 times that, which still fits
    // in 32 bits.
    return uint32_t((1.0 - double(width)) * 2147483648.0);
}

// Phase change from a phase-modulation step, wrapped to the 32-bit cycle.
// Out-of-range and NaN products give no change instead of an undefined
// conversion.
inline uint32_t PhaseModStep(float previous, float now, float depth) {
    const float step = (previous - now) * depth * 2147483648.0f;
    if (!(std::fabs(step) < 9.0e18f)) return 0;
    // Going through a signed 64-bit integer makes negative steps wrap, where a direct conversion
    // to unsigned would be undefined. Moving from 0 to 0.5 at depth 0.5 gives -536870912, which
    // becomes 0xE0000000, an eighth of a cycle backwards.
    return uint32_t(int64_t(step));
}

uint32_t SyncResetPhase(Waveform w) {
    switch (w) {
        case Waveform::kSine: return 0;
        case Waveform::kTriangle: return 0xC0000001u;
        default: return 0x7FFFFFFFu;  // saw, ramp and pulse start at their midpoint
    }
}

}  // namespace

void OscillatorCore::Setup(float sample_rate) {
    sample_rate_ = sample_rate;
    pitch_table_ = &OscPitchLookup(sample_rate);
    wavetables_ = &SharedOscillatorWavetables();
}

void OscillatorCore::ChooseTableSet(float pitch) {
    // Limits no ordinary increment can satisfy, so the BandSearch below cannot return early on the
    // old set's band. If a fade is already running, the search waits until BandFade finishes it.
    band_high_ = band_low_ = 0xFFFFFFFFu;
    switch (waveform) {
        case Waveform::kSine: table_set_ = &wavetables_->sine; break;
        case Waveform::kSaw:
        case Waveform::kRamp:
        case Waveform::kPulse: table_set_ = smooth_peaks ? &wavetables_->smooth_saw : &wavetables_->plain_saw; break;
        case Waveform::kTriangle: table_set_ = &wavetables_->triangle; break;
        default: table_set_ = nullptr; break;
    }
    // The noise waveforms have no table set. The null pointer switches off pitch handling in
    // Process, SetStaticPitch and BandSearch, while current_table_ still points at a real table.
    if (!table_set_) {
        current_table_ = target_table_ = wavetables_->sine.tables.front().get();
        increment_ = 0;
        return;
    }
    current_table_ = target_table_ = table_set_->tables.front().get();
    increment_ = Increment(pitch);
    BandSearch(increment_);
}

void OscillatorCore::SetStaticPitch(float pitch) {
    if (!table_set_) return;
    increment_ = Increment(pitch);
    BandSearch(increment_);
}

void OscillatorCore::SetStaticPulseWidth(float pulse_width) { pulse_offset_ = PulseOffset(pulse_width); }

// Seeds the history from the present inputs, so the first modulated sample adds only the change
// since then and a sync input that is already high does not count as an edge.
void OscillatorCore::ResetModulationHistory(float phase_mod, float sync) {
    pm_prev_ = phase_mod;
    sync_low_ = sync <= 0.0f;
}

void OscillatorCore::BandSearch(uint32_t inc) {
    // A running fade is still using both tables, so the target must not change under it. BandFade
    // searches again once it is done.
    if (band_fade_ > 0) return;
    if (band_low_ <= inc && inc <= band_high_) return;
    if (!current_table_ || !table_set_) return;
    const auto& tables = table_set_->tables;
    const Uwavetable* target;
    if (inc > tables.back()->max_increment) {
        target = &wavetables_->silent;
    } else {
        // Walks down from the highest band to the first table whose minimum the increment reaches.
        // With minimums 0, 100 and 200, an increment of 150 stops at the second table. Index 0
        // takes whatever is left.
        size_t n = tables.size() - 1;
        while (n > 0 && inc < tables[n]->min_increment) --n;
        target = tables[n].get();
    }
    target_table_ = target;
    band_fade_ = kBandFadeSamples;
    // The lower limit kept for the early return is the hysteresis value, not the min_increment
    // used by the search, so the threshold for leaving a band can differ from the one for entering
    // it.
    band_low_ = target->min_increment_hysteresis;
    band_high_ = target->max_increment;
    // The fade counter is now positive, and the plain kernel routine would ignore it. Process
    // calls routine_ after its search, so the fade starts within the same call.
    SelectRoutine();
}

template <OscillatorCore::Shape S, bool kStreamPitch, bool kPhaseMod, bool kStreamWidth>
void OscillatorCore::Run(const Uwavetable* table, int32_t offset, int32_t count, float* dst) {
    const float* t = table->data.data();
    uint32_t phase = phase_;
    float pm_prev = pm_prev_;
    const uint32_t static_increment = increment_;
    const uint32_t static_offset = pulse_offset_;
    int32_t k = 0;
#ifdef TL_OSCILLATOR_SSE2
    // With a fixed increment, the vector path writes whole groups of four and advances phase; the
    // loop below finishes the rest. A count of 10 gives 8 samples here and 2 there.
    if constexpr (S != Shape::kPulse && !kStreamPitch && !kPhaseMod)
        k = ReadTableFours<S == Shape::kNegated>(t, &phase, static_increment, count, dst);
#endif
    for (; k < count; ++k) {
        const int32_t j = offset + k;
        if constexpr (S == Shape::kRead) {
            dst[k] = ReadTable(t, phase);
        } else if constexpr (S == Shape::kNegated) {
            dst[k] = -ReadTable(t, phase);
        } else {
            const uint32_t lag = kStreamWidth ? PulseOffset(io_.pulse_width[j]) : static_offset;
            dst[k] = ReadTable(t, phase) - ReadTable(t, phase - lag);
        }
        // The phase advances after the read, so pitch and modulation at sample j first affect
        // sample j + 1.
        uint32_t inc = kStreamPitch ? Increment(io_.pitch[j]) : static_increment;
        if constexpr (kPhaseMod) {
            const float pm = io_.phase_mod[j];
            inc += PhaseModStep(pm_prev, pm, io_.pm_depth[j]);
            pm_prev = pm;
        }
        phase += inc;
    }
    // A kernel changes no members but these two, which is why the cross-fades save and restore
    // exactly this pair to render the same stretch twice.
    phase_ = phase;
    pm_prev_ = pm_prev;
}

// Only the pulse shape uses the width, so the other shapes share the static variant whether or not
// the width streams.
template <OscillatorCore::Shape S, bool kStreamPitch, bool kPhaseMod>
OscillatorCore::Kernel OscillatorCore::PickWidth() const {
    if constexpr (S == Shape::kPulse) {
        if (pulse_width_streaming) return &OscillatorCore::Run<S, kStreamPitch, kPhaseMod, true>;
    }
    return &OscillatorCore::Run<S, kStreamPitch, kPhaseMod, false>;
}

template <OscillatorCore::Shape S, bool kStreamPitch>
OscillatorCore::Kernel OscillatorCore::PickPhaseMod() const {
    return phase_mod_streaming ? PickWidth<S, kStreamPitch, true>() : PickWidth<S, kStreamPitch, false>();
}

// Starts the chain in which PickPitch, PickPhaseMod and PickWidth each turn a run-time flag into a
// template argument of Run.
template <OscillatorCore::Shape S>
OscillatorCore::Kernel OscillatorCore::PickPitch() const {
    return pitch_streaming ? PickPhaseMod<S, true>() : PickPhaseMod<S, false>();
}

void OscillatorCore::SelectRoutine() {
    if (waveform == Waveform::kWhiteNoise) {
        routine_ = &OscillatorCore::WhiteNoiseRoutine;
        return;
    }
    if (waveform == Waveform::kPinkNoise) {
        routine_ = &OscillatorCore::PinkNoiseRoutine;
        return;
    }
    switch (waveform) {
        case Waveform::kRamp: kernel_ = PickPitch<Shape::kNegated>(); break;
        case Waveform::kPulse: kernel_ = PickPitch<Shape::kPulse>(); break;
        default: kernel_ = PickPitch<Shape::kRead>(); break;
    }
    // The sync routine is also kept while a sync fade is unfinished, even if the input has
    // stopped. It takes precedence over the band fade because its segments handle that through
    // Inner.
    if (sync_stopped && !sync_value_changed && sync_fade_ < 1) {
        routine_ = band_fade_ > 0 ? &OscillatorCore::BandFadeRoutine : &OscillatorCore::KernelRoutine;
    } else {
        routine_ = &OscillatorCore::SyncRoutine;
    }
}

void OscillatorCore::KernelRoutine(int32_t offset, int32_t count) {
    (this->*kernel_)(current_table_, offset, count, io_.out + offset);
}

void OscillatorCore::BandFadeRoutine(int32_t offset, int32_t count) { BandFade(offset, count, io_.out + offset, true); }

void OscillatorCore::Inner(int32_t offset, int32_t count, float* dst, bool commit) {
    if (band_fade_ > 0) {
        BandFade(offset, count, dst, commit);
    } else {
        (this->*kernel_)(current_table_, offset, count, dst);
    }
}

void OscillatorCore::BandFade(int32_t offset, int32_t count, float* dst, bool commit) {
    const int32_t n = std::min(band_fade_, count);
    float old_out[kBandFadeSamples];
    float new_out[kBandFadeSamples];
    const uint32_t saved_phase = phase_;
    const float saved_pm = pm_prev_;
    (this->*kernel_)(current_table_, offset, n, old_out);
    // Both tables must be read from the same phase and modulation history, or the mix would blend
    // two different positions. The second run leaves the state advanced.
    phase_ = saved_phase;
    pm_prev_ = saved_pm;
    (this->*kernel_)(target_table_, offset, n, new_out);
    // A fresh fade starts from 20 * 0.05 = 1, so the old table's weight falls from about 0.952 on
    // the first sample to about 0.048 on the twentieth. Rebuilding x from the remaining count lets
    // a fade span several calls.
    float x = float(band_fade_) * 0.05f;
    for (int32_t k = 0; k < n; ++k) {
        x -= 0.04761905f;
        dst[k] = (1.0f - x) * new_out[k] + x * old_out[k];
    }
    (this->*kernel_)(target_table_, offset + n, count - n, dst + n);
    if (!commit) return;
    band_fade_ -= n;
    if (band_fade_ > 0) return;
    current_table_ = target_table_;
    // The pitch may have left the band while searches were blocked, so the latest increment is
    // checked now. SelectRoutine must follow even if no new fade starts, to leave the fade
    // routine.
    BandSearch(pitch_streaming ? Increment(io_.pitch[offset + count - 1]) : increment_);
    SelectRoutine();
}

void OscillatorCore::SyncSegment(int32_t offset, int32_t count) {
    if (sync_fade_ <= 0) {
        Inner(offset, count, io_.out + offset, true);
        return;
    }
    const int32_t n = std::min(sync_fade_, count);
    float old_out[kSyncFadeSamples];
    float new_out[kSyncFadeSamples];
    const uint32_t saved_phase = phase_;
    const float saved_pm = pm_prev_;
    // sync_jump_ is the old phase minus the reset phase, so adding it continues the wave as if no
    // sync had happened. Both versions advance equally, so the difference stays valid throughout
    // the fade.
    phase_ = saved_phase + sync_jump_;
    // The old wave is rendered first and without committing: the committing pass may finish a band
    // fade and swap tables, and counting the same samples twice would shorten that fade.
    Inner(offset, n, old_out, false);
    phase_ = saved_phase;
    pm_prev_ = saved_pm;
    Inner(offset, n, new_out, true);
    float* dst = io_.out + offset;
    // A fresh fade gives the old wave weights of 0.8, 0.6, 0.4 and 0.2.
    float x = float(sync_fade_) * 0.25f;
    for (int32_t k = 0; k < n; ++k) {
        x -= 0.2f;
        dst[k] = (1.0f - x) * new_out[k] + x * old_out[k];
    }
    sync_fade_ -= n;
    if (count > n) Inner(offset + n, count - n, dst + n, true);
}

void OscillatorCore::SyncRoutine(int32_t offset, int32_t count) {
    const float* sync = io_.sync;
    const int32_t end = offset + count;
    int32_t start = offset;
    int32_t k = offset;
    for (;;) {
        while (k < end && (sync[k] <= 0.0f) == sync_low_) ++k;
        // Samples before the edge are rendered before the phase is touched. For sync values -0.1,
        // -0.1, 0.2, 0.3 after a low state, two samples go out first and the reset takes effect on
        // the third.
        if (k > start) SyncSegment(start, k - start);
        if (k >= end) break;
        sync_low_ = !sync_low_;
        // Only a change from zero or below to above zero resets the phase; a falling edge just
        // splits the range. An edge during an unfinished fade restarts it from the current phase.
        if (!sync_low_) {
            const uint32_t reset = SyncResetPhase(waveform);
            sync_jump_ = phase_ - reset;
            phase_ = reset;
            sync_fade_ = kSyncFadeSamples;
        }
        start = k;
    }
    sync_value_changed = false;
    if (sync_fade_ == 0 && sync_stopped) SelectRoutine();
}

void OscillatorCore::WhiteNoiseRoutine(int32_t offset, int32_t count) {
    std::atomic<uint32_t>& shared = SharedNoiseState();
    uint32_t state = shared.load(std::memory_order_relaxed);
    float* out = io_.out + offset;
    for (int32_t k = 0; k < count; ++k) {
        state = NextNoiseState(state);
        out[k] = NoiseSample(state);
    }
    shared.store(state, std::memory_order_relaxed);
}

// Sums six one-pole low-pass filters fed by the same white sample. From rest, a white value of
// -0.5 gives about -0.283. The filter states are kept in pink_, so the sound continues smoothly
// across calls.
void OscillatorCore::PinkNoiseRoutine(int32_t offset, int32_t count) {
    std::atomic<uint32_t>& shared = SharedNoiseState();
    uint32_t state = shared.load(std::memory_order_relaxed);
    float p0 = pink_[0], p1 = pink_[1], p2 = pink_[2], p3 = pink_[3], p4 = pink_[4], p5 = pink_[5];
    float* out = io_.out + offset;
    for (int32_t k = 0; k < count; ++k) {
        state = NextNoiseState(state);
        const float w = NoiseSample(state);
        p0 = 0.997f * p0 + 0.029591f * w;
        p1 = 0.985f * p1 + 0.032534f * w;
        p2 = 0.95f * p2 + 0.048056f * w;
        p3 = 0.85f * p3 + 0.090579f * w;
        p4 = 0.62f * p4 + 0.10899f * w;
        p5 = 0.25f * p5 + 0.255784f * w;
        out[k] = p0 + p1 + p2 + p3 + p4 + p5;
    }
    pink_[0] = p0, pink_[1] = p1, pink_[2] = p2, pink_[3] = p3, pink_[4] = p4, pink_[5] = p5;
    shared.store(state, std::memory_order_relaxed);
}

}  // namespace tl::dsp
