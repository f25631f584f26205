// Reads one zone's sample the way both SoundFont modules play it: the zone
// is copied in at note start (so a later program change or another file
// never leaves a voice pointing at zones that changed), the position steps
// in 8.24 fixed point with the zone's loop, and each output sample is an
// 8-tap windowed-sinc interpolation with the "Sine-C Interpolation" kernel.
//
// Every position stays inside the file's sample data: start, end and loop
// points are clamped to the data and to each other, an empty or inverted
// loop is no loop, and increments are limited to 128 samples per output
// sample, so the 3 samples read before and 4 after a position fall at worst
// into the file's zero padding.
//
// Audio thread (after construction).
#pragma once

#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TL_SAMPLE_READER_SSE2 1
#endif

#include "dsp/samples/soundfont_bank.h"
#include "dsp/samples/soundfont_file.h"

namespace tl::dsp {

class SampleReader {
public:
    // Increments are limited to this (128 samples per output sample).
    static constexpr double kMaxIncrement = 2147483648.0;

    enum class StartResult { kNoZone, kRomSample, kStarted };

    // Finds the zone for the note in the bank's slot and starts its sample.
    StartResult Start(const SoundFontBank& bank, int32_t slot, int32_t key, int32_t velocity);
    // Stops reading (the zone is forgotten).
    void Stop() { playing_ = false; }

    bool playing() const { return playing_; }
    bool stereo() const { return stereo_; }
    const SfZone& zone() const { return zone_; }
    // Tuning of the started sample.
    double sample_rate() const { return sample_rate_; }
    // Root key: the zone's overriding root key, else the sample's.
    int32_t root_key() const { return root_; }
    // Semitones the zone adds: coarse tune + (fine tune + pitch correction) / 100.
    double tuning() const { return tuning_; }

    // The 8.24 increment for a rate ratio (samples per output sample),
    // limited to 0 ... kMaxIncrement before it becomes an integer.
    static uint32_t IncrementFor(double ratio) {
        double x = ratio * 16777216.0;
        if (!(x > 0.0)) x = 0.0;  // NaN too
        if (x > kMaxIncrement) x = kMaxIncrement;
        return uint32_t(x);
    }
    // Sets the increment; the first sample after Start reads the start
    // sample exactly.
    void SetIncrement(uint32_t increment) {
        if (fresh_) phase_ = 0u - increment;
        increment_ = increment;
    }
    uint32_t increment() const { return increment_; }

    // One output sample's step. released: the note has been let go, which
    // ends a loop of mode 3. False once the sample has ended.
    bool Advance(bool released) {
        fresh_ = false;
        phase_ += increment_;
        if (phase_ > 0xFFFFFFu) {
            position_ += phase_ >> 24;
            phase_ &= 0xFFFFFFu;
        }
        if (position_ >= limit_) {
            if (loop_mode_ == 0 || loop_mode_ == 2 || (loop_mode_ == 3 && released)) {
                limit_ = end_;
                if (position_ >= end_) {
                    playing_ = false;
                    return false;
                }
            } else {
                position_ = loop_start_ + (position_ - loop_end_) % (loop_end_ - loop_start_);
            }
        }
        return true;
    }

    // The kernel row pair for the current phase, blended: 8 weights.
    void Weights(const float* kernel, float* w) const {
        const uint32_t row = phase_ >> 19;
        const float f = float(phase_ & 0x7FFFFu) * (1.0f / 524288.0f);
        const float* a = kernel + 8 * row;
        const float* b = a + 8;
#ifdef TL_SAMPLE_READER_SSE2
        const __m128 fv = _mm_set1_ps(f);
        for (int32_t m = 0; m < 8; m += 4) {
            const __m128 av = _mm_loadu_ps(a + m);
            _mm_storeu_ps(w + m, _mm_add_ps(av, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(b + m), av), fv)));
        }
#else
        for (int32_t m = 0; m < 8; ++m) w[m] = a[m] + (b[m] - a[m]) * f;
#endif
    }
    // The primary (right or mono) sample and the secondary (left) one at the
    // current position, with weights from Weights. Full scale gives 0.25.
    float ReadPrimary(const float* w) const { return Dot(data_ + position_, w); }
    float ReadSecondary(const float* w) const { return Dot(data_ + position_ + secondary_, w); }

private:
    // Taps m and m + 4 are added first, then the four pair sums as
    // (0 + 2) + (1 + 3): the order the vector form adds in, kept by the
    // plain form too so that every target computes the same sample.
    static float Dot(const int16_t* s, const float* w) {
#ifdef TL_SAMPLE_READER_SSE2
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s - 3));
        const __m128 lo = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16));
        const __m128 hi = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16));
        const __m128 q = _mm_add_ps(_mm_mul_ps(lo, _mm_loadu_ps(w)), _mm_mul_ps(hi, _mm_loadu_ps(w + 4)));
        const __m128 h = _mm_add_ps(q, _mm_movehl_ps(q, q));  // q0 + q2, q1 + q3
        const float sum = _mm_cvtss_f32(_mm_add_ss(h, _mm_shuffle_ps(h, h, 1)));
#else
        float q[4];
        for (int32_t m = 0; m < 4; ++m) q[m] = float(s[m - 3]) * w[m] + float(s[m + 1]) * w[m + 4];
        const float sum = (q[0] + q[2]) + (q[1] + q[3]);
#endif
        return sum * (1.0f / 131072.0f);
    }

    SfZone zone_{};
    const int16_t* data_ = nullptr;  // the file's sample 0
    // Sample indices into data_.
    uint32_t position_ = 0, loop_start_ = 0, loop_end_ = 0, end_ = 0, limit_ = 0;
    int64_t secondary_ = 0;  // from the primary's position to the secondary's
    bool stereo_ = false;
    uint8_t loop_mode_ = 0;
    uint32_t increment_ = 0;
    uint32_t phase_ = 0;
    bool fresh_ = false;
    bool playing_ = false;
    double sample_rate_ = 0.0;
    int32_t root_ = 60;
    double tuning_ = 0.0;
};

}  // namespace tl::dsp
