// Gain laws of the amplifier, panner and cross-fader. A control value of 1.0
// is 10 V.
#pragma once

#include <cmath>

#include "dsp/tables/lookup_table.h"

namespace tl::dsp {

// "Response Curve" of the VCA.
enum class VcaCurve : int16_t { kDecibel = 0, kExponential = 1, kLinear = 2 };

// Decibel law: 0 at 10 V, -4 bels at 2 V, then three times steeper down to
// -7 bels at 0 V. Above 10 V the gain keeps rising (12 V gives 10).
inline double DecibelGain(float volume) {
    const double u = volume > 0.0f ? volume : 0.0;
    double c = 5.0 * u - 5.0;
    if (c < -4.0) c = (c + 4.0) * 3.0 - 4.0;
    return std::pow(10.0, c);
}

// Truncated exponential: 0 at 0 V, 1 at 10 V.
inline double ExponentialGain(float volume) {
    const double u = volume > 0.0f ? volume : 0.0;
    return 1.0 - (1.0 - std::exp(-3.0 * (1.0 - u))) / (1.0 - std::exp(-3.0));
}

inline double LinearGain(float volume) { return volume > 0.0f ? volume : 0.0; }

inline double VcaGain(VcaCurve curve, float volume) {
    switch (curve) {
        case VcaCurve::kDecibel: return DecibelGain(volume);
        case VcaCurve::kExponential: return ExponentialGain(volume);
        default: return LinearGain(volume);
    }
}

// Streaming form: the curve's table up to 10 V, the formula above it.
inline float VcaGainFromTable(VcaCurve curve, const ULookup& table, float volume) {
    if (volume > 1.0f) return float(VcaGain(curve, volume));
    return table.lookup_interpolated(volume);
}

// "Fade Law" of the panner and cross-fader.
enum class FadeLaw : int16_t { kEqualIntensity = 0, kEqualPower = 1, kSquareRoot = 2 };

// Position weight: 1 at -5 V, 0 at +5 V. The panner gives it to the left
// output, the cross-fader to "Input B".
inline float PanPosition(float pan) {
    const float a = 0.5f - pan;
    if (!(a > 0.0f)) return 0.0f;
    return a < 1.0f ? a : 1.0f;
}

// Gain of one side for its weight w under a law; table is the law's curve
// ("Sin Equal Power Curve" or "Equal Power Curve"), unused for equal
// intensity.
inline float FadeGain(FadeLaw law, const ULookup* table, float w) {
    return law == FadeLaw::kEqualIntensity ? w : table->lookup_interpolated(w);
}

// The panner's volume: the "db Curve" table up to 10 V, the decibel formula
// above.
inline float PanVolumeGain(const ULookup& db_curve, float volume) {
    if (volume > 1.0f) return float(DecibelGain(volume));
    return db_curve.lookup_interpolated(volume);
}

}  // namespace tl::dsp
