// The subtractive workload written by hand as one loop per voice: the floor
// that a modular engine is measured against. 128 held voices of a polyBLEP
// saw through a state-variable low-pass, an ADSR and a gain, summed in blocks
// of 64 samples at 48 kHz. The figures match bench/subtractive128.tlpatch.
// Prints a checksum so that nothing is optimised away; writes no file.
//
//   fused_voice [SECONDS]      (default 60)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace {

constexpr double kRate = 48000.0;
constexpr int kVoices = 128;
constexpr int kBlock = 64;

constexpr float kCutoffHz = 1760.0f;   // 7 V
constexpr float kDamping = 1.4f;       // resonance 3 V
constexpr float kAttackSeconds = 0.0197f;  // 1 V: time of a full-scale ramp
constexpr float kDecaySeconds = 0.157f;    // 4 V: time of a full-scale ramp
constexpr float kSustain = 0.6f;
constexpr float kGain = 1.0f;

// Smooths the saw's jump over the sample on each side of it.
float PolyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

struct Voice {
    float phase = 0.0f;
    float increment = 0.0f;
    float low = 0.0f;
    float band = 0.0f;
    float level = 0.0f;
    int stage = 0;  // 0 attack, 1 decay, 2 sustain

    void Render(float* out, float f, float attack_step, float decay_step) {
        const float keep = 1.0f - f * (kDamping + f);
        for (int k = 0; k < kBlock; ++k) {
            float saw = 2.0f * phase - 1.0f - PolyBlep(phase, increment);
            phase += increment;
            if (phase >= 1.0f) phase -= 1.0f;

            // The SV Filter's own grouping of the recurrence (band + f * high
            // with high expanded), so that the floor does the same work.
            const float next_band = keep * band + (f * saw - f * low);
            low += f * band;
            band = next_band;

            if (stage == 0) {
                level += attack_step;
                if (level >= 1.0f) {
                    level = 1.0f;
                    stage = 1;
                }
            } else if (stage == 1) {
                level -= decay_step;
                if (level <= kSustain) {
                    level = kSustain;
                    stage = 2;
                }
            }
            out[k] += kGain * level * low;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const int64_t blocks = int64_t(seconds * kRate) / kBlock;

    static Voice voices[kVoices];
    for (int key = 0; key < kVoices; ++key)
        voices[key].increment = float(440.0 * std::exp2((key - 69) / 12.0) / kRate);
    const float f = float(2.0 * std::sin(std::numbers::pi * kCutoffHz / kRate));
    const float attack_step = float(1.0 / (kAttackSeconds * kRate));
    const float decay_step = float(1.0 / (kDecaySeconds * kRate));

    double checksum = 0.0;
    float out[kBlock];
    for (int64_t b = 0; b < blocks; ++b) {
        for (float& x : out) x = 0.0f;
        for (Voice& v : voices) v.Render(out, f, attack_step, decay_step);
        for (float x : out) checksum += x;
    }
    std::printf("%lld samples, checksum %.6f\n", static_cast<long long>(blocks * kBlock), checksum);
    return 0;
}
