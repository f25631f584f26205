// Stepping through a zone's sample: 8.24 increments, loop modes and the
// interpolation kernel.
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/samples/sample_reader.h"
#include "dsp/tables/named_tables.h"
#include "tests/dsp/samples/sample_fixtures.h"

namespace tl::test {
namespace {

using dsp::SampleReader;
using dsp::SoundFontBank;

// One preset whose sample counts up (sample i holds 10 i), with the given
// loop (from the sample's first) and sample-mode generator.
std::shared_ptr<const dsp::SoundFontFile> RampBank(uint32_t loop_start, uint32_t loop_end, int16_t modes) {
    Sf2Bank b;
    Sf2Sample ramp{"ramp", {}};
    for (int i = 0; i < 1000; ++i) ramp.data.push_back(int16_t(10 * i));
    ramp.loop_start = loop_start;
    ramp.loop_end = loop_end;
    b.samples.push_back(ramp);
    b.instruments.push_back({"ramp", {{{kModes, modes}, {kSampleId, 0}}}});
    b.presets.push_back({"Ramp", 0, 0, {{{kInstrument, 0}}}});
    return LoadBank(b.Write());
}

// Sample positions read, one per output sample, while the reader plays
// (released from output sample `release_at` on).
std::vector<int> Positions(const std::shared_ptr<const dsp::SoundFontFile>& file, double step, size_t n,
                           size_t release_at = SIZE_MAX) {
    SoundFontBank bank({file});
    bank.SelectBank(0, 0);
    bank.SelectPreset(0, 0);
    SampleReader reader;
    EXPECT_EQ(reader.Start(bank, 0, 69, 100), SampleReader::StartResult::kStarted);
    reader.SetIncrement(SampleReader::IncrementFor(step));
    std::vector<int> read;
    float w[8];
    const float* kernel = dsp::SincInterpolationKernel().data.data();
    for (size_t i = 0; i < n && reader.Advance(i >= release_at); ++i) {
        reader.Weights(kernel, w);
        // Whole steps keep the phase at 0: the kernel's first row reads the
        // sample itself.
        read.push_back(int(std::lround(reader.ReadPrimary(w) * 131072.0 / 10.0)));
    }
    return read;
}

TEST(SampleReader, FirstSampleReadsTheStartExactlyThenSteps) {
    const auto read = Positions(RampBank(0, 0, 0), 3.0, 5);
    EXPECT_EQ(read, (std::vector<int>{0, 3, 6, 9, 12}));
}

TEST(SampleReader, LoopModes) {
    // Mode 1 loops: 3 samples past loop end by 1 continue 1 after loop start;
    // exactly at loop end continues at loop start.
    auto read = Positions(RampBank(100, 200, 1), 3.0, 80);
    EXPECT_EQ(read[66], 198);
    EXPECT_EQ(read[67], 101);
    read = Positions(RampBank(100, 200, 1), 1.0, 202);
    EXPECT_EQ(read[199], 199);
    EXPECT_EQ(read[200], 100);

    // Modes 0 and 2 play once to the end.
    for (int16_t mode : {0, 2}) {
        read = Positions(RampBank(100, 200, mode), 1.0, 5000);
        ASSERT_EQ(read.size(), 1000u) << mode;
        EXPECT_EQ(read.back(), 999);
    }

    // Mode 3 loops until the note is released, then plays to the end.
    read = Positions(RampBank(100, 200, 3), 1.0, 5000, 450);
    ASSERT_GT(read.size(), 450u);
    EXPECT_EQ(read[449], 100 + (449 - 200) % 100);
    EXPECT_EQ(read.back(), 999);
    EXPECT_EQ(read.size(), 450u + (999 - size_t(read[450])) + 1);

    // An empty or inverted loop is no loop.
    for (auto [start, end] : {std::pair{200u, 100u}, std::pair{150u, 150u}}) {
        read = Positions(RampBank(start, end, 1), 1.0, 5000);
        EXPECT_EQ(read.size(), 1000u) << start << "-" << end;
    }
}

TEST(SampleReader, IncrementsAreLimitedBeforeTheyBecomeIntegers) {
    EXPECT_EQ(SampleReader::IncrementFor(1.0), 1u << 24);
    EXPECT_EQ(SampleReader::IncrementFor(1e30), 1u << 31);
    EXPECT_EQ(SampleReader::IncrementFor(std::nan("")), 0u);
    EXPECT_EQ(SampleReader::IncrementFor(-5.0), 0u);
    // Half steps read between samples: the kernel interpolates a ramp exactly
    // enough to land halfway.
    const auto read = Positions(RampBank(0, 0, 0), 0.5, 9);
    EXPECT_EQ(read[4], 2);
}

}  // namespace
}  // namespace tl::test
