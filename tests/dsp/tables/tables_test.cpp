// Shared tables, their contents and the pitch conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dsp/tables/named_tables.h"
#include "dsp/tables/pitch.h"
#include "dsp/tables/shared_lookups.h"

namespace tl::dsp {
namespace {

TEST(SharedLookups, OneTablePerNameAndRateFilledOnce) {
    int fills = 0;
    // The callback counts its runs and writes size and contents but does not touch `valid`, which
    // is checked separately below.
    auto fill = [&](ULookup& t) {
        ++fills;
        t.set_size(4);
        for (int i = 0; i < 4; ++i) t.set_value(i, i);
    };
    ULookup& a = get_shared_lookup("test table", 44100, fill);
    ULookup& b = get_shared_lookup("test table", 44100, fill);
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(fills, 1);
    EXPECT_TRUE(a.valid);
    // Another rate gets its own table; the first keeps its contents and
    // address, so an engine at the first rate is undisturbed.
    ULookup& c = get_shared_lookup("test table", 48000, fill);
    EXPECT_NE(&a, &c);
    // Checked before the "Test table" request further down, which needs a fill of its own and
    // would raise the count.
    EXPECT_EQ(fills, 2);
    EXPECT_EQ(&get_shared_lookup("test table", 44100, fill), &a);
    // Names compare byte for byte.
    EXPECT_NE(&get_shared_lookup("Test table", 44100, fill), &a);
}

TEST(SharedLookups, RateKeyedTablesHoldTheirOwnRatesContents) {
    // Entry 256 stands for 440 Hz. The coefficients are about 0.93924 at 44.1 kHz and 0.94403 at
    // 48 kHz, so contents from the wrong rate miss the 1e-6 tolerance by far.
    const ULookup& at44 = OnePoleCoefficientTable(44100.0f);
    const ULookup& at48 = OnePoleCoefficientTable(48000.0f);
    EXPECT_NE(&at44, &at48);
    EXPECT_NEAR(at44.get(256), std::exp(-6.2831855 * 440.0 / 44100.0), 1e-6);
    EXPECT_NEAR(at48.get(256), std::exp(-6.2831855 * 440.0 / 48000.0), 1e-6);
}

TEST(LookupTable, SetValueFlushesTinyMagnitudes) {
    ULookup t;
    t.set_size(5);
    // The cut-off lies between 1e-21 and 1e-19 and goes by magnitude, so small negative values
    // become 0 as well while -2.5 is kept.
    t.set_value(0, 1e-21);
    t.set_value(1, -1e-21);
    t.set_value(2, 0.0);
    t.set_value(3, 1e-19);
    t.set_value(4, -2.5);
    EXPECT_EQ(t.get(0), 0.0f);
    EXPECT_EQ(t.get(1), 0.0f);
    EXPECT_EQ(t.get(2), 0.0f);
    EXPECT_EQ(t.get(3), 1e-19f);
    EXPECT_EQ(t.get(4), -2.5f);
}

TEST(LookupTable, InterpolatedLookupStaysInsideTheTable) {
    const ULookup& t = EqualPowerCurve();
    // Inputs 0 to 1 span entries 0 to 512. Entry 513 gives the last point a right-hand neighbour
    // for interpolation.
    EXPECT_EQ(t.size, 514);
    EXPECT_EQ(t.lookup_interpolated(-0.3f), t.get(0));
    EXPECT_EQ(t.lookup_interpolated(1.0f), t.get(512));
    // 0.25 × 512 = 128 is a table point holding sqrt(0.25) = 0.5. The next check lies half a step
    // further on, so it must be the mean of entries 128 and 129.
    EXPECT_NEAR(t.lookup_interpolated(0.25f), 0.5f, 1e-6f);
    EXPECT_NEAR(t.lookup_interpolated(0.25f + 0.5f / 512), (t.get(128) + t.get(129)) / 2, 1e-6f);
    // Inputs no caller should pass still read inside the table.
    EXPECT_EQ(t.lookup_interpolated(std::numeric_limits<float>::quiet_NaN()), t.get(0));
    // Converting a float this large to an integer index is undefined in C++, so the input has to
    // be limited before the conversion.
    EXPECT_EQ(t.lookup_interpolated(1e30f), t.get(512));
    EXPECT_EQ(t.lookup_interpolated(std::numeric_limits<float>::infinity()), t.get(512));
    EXPECT_EQ(t.lookup_interpolated(-std::numeric_limits<float>::infinity()), t.get(0));
}

TEST(NamedTables, CurveEndpointsAndShapes) {
    struct Case {
        const ULookup& table;
        int index;
        double expected;
    };
    // The decibel entries 102 and 103 straddle the knee at -40 dB. Entry 103 is -39.94 dB on the
    // straight part; entry 102 is -40.04 dB on the scale and, with the slope tripled below the
    // knee, comes out at -40.12 dB.
    const Case cases[] = {
        {EqualPowerCurve(), 512, 1.0},
        {EqualPowerCurve(), 256, std::sqrt(0.5)},
        {SinEqualPowerCurve(), 256, std::sin(3.1415927 / 4)},
        {SinEqualPowerCurve(), 512, 1.0},
        {DecibelCurve(), 512, 1.0},
        {DecibelCurve(), 0, 1e-7},              // -50 dB on the scale, past the knee: -70 dB
        {DecibelCurve(), 103, std::pow(10.0, (103 * 50.0 / 512 - 50) / 10)},
        {DecibelCurve(), 102, std::pow(10.0, ((102 * 50.0 / 512 - 10) * 3 - 40) / 10)},  // below the knee
        {TruncatedExpCurve(), 0, 0.0},
        {TruncatedExpCurve(), 512, 1.0},
        {AllpassRadiusTable(), 512, std::exp(-6.2831855)},
        {AllpassCosineTable(), 128, 2.0 * std::cos(6.2831855 / 4)},
        {StateVariableResonanceLimitTable(), 0, 0.78},
        {StateVariableResonanceLimitTable(), 511, (511 * (511 * 0.000025 + 0.009) + 7.8) * 0.1},
        {StateVariableCutoffTable(44100), 256, 440.0 * 3.1415927 / 44100 * 2},
        {StateVariableCutoffTable(22050), 512, 3.1415927},  // 14 kHz clamps at half the rate
    };
    for (const auto& c : cases) EXPECT_NEAR(c.table.get(c.index), c.expected, 1e-6 * std::max(1.0, c.expected)) << c.index;
}

TEST(NamedTables, OscPitchLookupMatchesTheTunedValues) {
    const ULookup_Integer& t = OscPitchLookup(44100.0f);
    EXPECT_EQ(t.size, 514);
    // Taken as steps of a 32-bit phase at 44.1 kHz, entry 0 is 3520 Hz and entry 512 is 7040 Hz,
    // so the table spans one octave.
    EXPECT_EQ(t.get(0), 342818280u);
    EXPECT_EQ(t.get(512), 685636566u);
    for (int i = 1; i < 514; ++i) ASSERT_GT(t.get(i), t.get(i - 1));
}

TEST(NamedTables, SincKernelRowsSumToOne) {
    const ULookup& k = SincInterpolationKernel();
    EXPECT_EQ(k.size, 320);
    // Rows hold eight taps each, and row r belongs to the position r/32 between two samples. A sum
    // of 1 keeps a constant signal at its level wherever it is read.
    for (int r = 0; r <= 32; ++r) {
        double sum = 0;
        for (int i = 0; i < 8; ++i) sum += k.get(8 * r + i);
        EXPECT_NEAR(sum, 1.0, 1e-6) << r;
    }
    // Row 0 is a single 1 at tap 3, so reading exactly on a sample returns that sample.
    EXPECT_NEAR(k.get(3), 1.0f, 1e-6f);
    for (int i : {0, 1, 2, 4, 5, 6, 7}) EXPECT_NEAR(k.get(i), 0.0f, 1e-6f) << i;
    // The last row is the first moved by one tap.
    EXPECT_EQ(k.get(256), 0.0f);
    EXPECT_NEAR(k.get(260), 1.0f, 1e-6f);
}

TEST(PitchToIncrement, OctaveScale) {
    const auto& table = OscPitchLookup(44100.0f);
    auto inc = [&](float v) { return pitch_to_increment(v, FreqScale::kVoltPerOctave, table, 44100.0f); };
    // A full cycle is 2^32 phase steps, so increment × rate / 2^32 gives hertz.
    auto hz = [](uint32_t i) { return double(i) * 44100.0 / 4294967296.0; };
    EXPECT_NEAR(hz(inc(0.5f)), 440.0, 1e-3);
    EXPECT_NEAR(hz(inc(0.6f)), 880.0, 2e-3);
    EXPECT_NEAR(hz(inc(0.0f)), 13.75, 1e-4);
    EXPECT_NEAR(hz(inc(-0.1f)), 6.875, 1e-4);
    // At or above the sample rate the increment saturates.
    EXPECT_EQ(inc(1.17f), 0xFFFFFFFFu);
    EXPECT_EQ(inc(1.7f), 0xFFFFFFFFu);
    EXPECT_EQ(inc(1e30f), 0xFFFFFFFFu);
    // 11.6 V is about 42.7 kHz, still under the 44.1 kHz rate; 11.7 V is about 45.7 kHz and
    // saturates.
    EXPECT_LT(inc(1.16f), 0xFFFFFFFFu);
    EXPECT_EQ(inc(-2.4f), 0u);
    EXPECT_EQ(inc(-1e30f), 0u);
    EXPECT_EQ(inc(std::numeric_limits<float>::quiet_NaN()), 0u);
}

TEST(PitchToIncrement, LinearScale) {
    const auto& table = OscPitchLookup(44100.0f);
    auto inc = [&](float v) { return pitch_to_increment(v, FreqScale::kVoltPerKhz, table, 44100.0f); };
    // 0.1 is 1 V, which is 1 kHz here. The exact increment is 97391548.66 and the added 0.5 rounds
    // it to 97391549.
    EXPECT_EQ(inc(0.1f), uint32_t(1000.0 * 4294967296.0 / 44100.0 + 0.5));
    // 30 kHz is held at half the sample rate, whereas the octave scale runs on up to the full
    // rate.
    EXPECT_EQ(inc(3.0f), 0x80000000u);
    EXPECT_EQ(inc(-0.1f), 0u);
    EXPECT_EQ(inc(std::numeric_limits<float>::quiet_NaN()), 0u);
}

}  // namespace
}  // namespace tl::dsp
