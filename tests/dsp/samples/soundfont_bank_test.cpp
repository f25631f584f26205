// SoundFont banks: what the reader takes from real banks and from small
// banks written here (each also loaded by FluidSynth as proof that it is a
// valid bank), the zones a preset gives a channel, and damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "document/archive/archive_reader.h"
#include "dsp/samples/sample_reader.h"
#include "dsp/samples/soundfont_bank.h"
#include "dsp/tables/named_tables.h"
#include "tests/dsp/samples/sample_fixtures.h"

namespace tl::test {
namespace {

using dsp::SampleReader;
using dsp::SoundFontBank;

std::shared_ptr<const dsp::SoundFontFile> TestFile() {
    static const auto file = LoadBank(TestBank().Write());
    return file;
}

TEST(SoundFontBanks, DebianBanksListThePresetsFluidSynthLists) {
    if (!HaveCommand("fluidsynth")) GTEST_SKIP() << "fluidsynth is not installed";
    int checked = 0;
    for (const char* path : {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2"}) {
        if (!std::filesystem::exists(path)) continue;
        auto source = archive::OpenFileSource(path);
        ASSERT_TRUE(source);
        auto loaded = dsp::SoundFontFile::Load(*source);
        ASSERT_TRUE(loaded.file) << loaded.error;
        const std::set<std::string> theirs = FluidSynthPresets(path);
        EXPECT_GT(theirs.size(), 128u) << path;
        EXPECT_EQ(OurPresets(*loaded.file), theirs) << path;
        // Every General MIDI program of bank 0 has a zone that starts in the
        // middle of the keyboard.
        SoundFontBank bank({loaded.file});
        bank.SelectBank(0, 0);
        for (int32_t program = 0; program < 128; ++program) {
            bank.SelectPreset(0, program);
            SampleReader reader;
            bool started = false;
            for (int32_t key = 36; key <= 84 && !started; ++key)
                started = reader.Start(bank, 0, key, 100) == SampleReader::StartResult::kStarted;
            EXPECT_TRUE(started) << path << " program " << program;
        }
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "no Debian banks installed";
}

TEST(SoundFontBanks, FixturesAreBanksFluidSynthLoads) {
    if (!HaveCommand("fluidsynth")) GTEST_SKIP() << "fluidsynth is not installed";
    // (A bank without its "pdta" list, which the reader accepts, is not a
    // valid bank for FluidSynth.)
    for (const auto& [name, bytes] : {std::pair{std::string("tl_test_bank.sf2"), TestBank().Write()}}) {
        const std::string path = WriteTempFile(name, bytes).string();
        const std::string out = FluidSynthShell(path, "fonts");
        EXPECT_NE(out.find(" 1  " + path), std::string::npos) << out;
        EXPECT_EQ(out.find("error:"), std::string::npos) << out;
        std::filesystem::remove(path);
    }
    const std::string path = WriteTempFile("tl_test_bank.sf2", TestBank().Write()).string();
    EXPECT_EQ(OurPresets(*TestFile()), FluidSynthPresets(path));
    std::filesystem::remove(path);
}

// Which zone a note finds: global zones set defaults, preset ranges narrow
// the zones their instrument adds, and the zone appended last wins.
TEST(SoundFontBanks, ZonesANoteFinds) {
    struct Case {
        int32_t bank, preset, key, velocity;
        bool found;
        uint16_t generator;
        int16_t value;
    };
    const Case cases[] = {
        {0, 0, 50, 100, true, kAttack, 0},        // the global zone's attack
        {0, 0, 50, 100, true, kCoarse, 3},        // and its coarse tune
        {0, 0, 70, 100, true, kAttack, -1200},    // a zone's own value wins over the global one
        {0, 0, 70, 100, true, kCoarse, 3},
        {0, 0, 39, 100, false, 0, 0},             // below the preset's key range
        {0, 0, 81, 100, false, 0, 0},             // above it
        {0, 0, 40, 100, true, kKeys, 40 | 59 << 8},  // narrowed to 40-59
        {0, 0, 80, 100, true, kKeys, 60 | 80 << 8},  // narrowed to 60-80
        {0, 1, 65, 100, true, kFine, 20},         // overlapping zones: the later one
        {0, 1, 50, 100, true, kFine, 10},
        {0, 4, 60, 30, true, kFine, 1},           // velocity splits
        {0, 4, 60, 90, true, kFine, 2},
        {0, 4, 60, 110, false, 0, 0},             // above the preset's velocity range
        {128, 0, 36, 100, true, kCoarse, 12},
        {0, 9, 60, 100, false, 0, 0},             // no such preset
        {1, 0, 60, 100, false, 0, 0},             // no such bank
    };
    SoundFontBank bank({TestFile()});
    for (const Case& c : cases) {
        bank.SelectBank(3, c.bank);
        bank.SelectPreset(3, c.preset);
        const dsp::SfZone* zone = bank.FindZone(3, c.key, c.velocity);
        ASSERT_EQ(zone != nullptr, c.found) << "bank " << c.bank << " preset " << c.preset << " key " << c.key;
        if (zone) {
            EXPECT_EQ(zone->gen[c.generator], c.value) << "preset " << c.preset << " key " << c.key;
        }
        // Another slot is untouched.
        EXPECT_EQ(bank.FindZone(4, c.key, c.velocity), nullptr);
    }
}

TEST(SoundFontBanks, StereoPairsRomSamplesAndPanelQueries) {
    SoundFontBank bank({TestFile()});
    bank.SelectBank(0, 0);
    bank.SelectPreset(0, 2);
    SampleReader reader;
    ASSERT_EQ(reader.Start(bank, 0, 60, 100), SampleReader::StartResult::kStarted);
    ASSERT_TRUE(reader.stereo());
    reader.SetIncrement(SampleReader::IncrementFor(1.0));
    float w[8];
    for (int i = 0; i < 10; ++i) reader.Advance(false);
    reader.Weights(dsp::SincInterpolationKernel().data.data(), w);
    // The zone names the left sample; the right one plays as primary.
    EXPECT_NEAR(reader.ReadPrimary(w), 8000.0 / 131072.0, 1e-4);
    EXPECT_NEAR(reader.ReadSecondary(w), -8000.0 / 131072.0, 1e-4);

    bank.SelectPreset(0, 3);
    EXPECT_EQ(reader.Start(bank, 0, 60, 100), SampleReader::StartResult::kRomSample);

    const dsp::SoundFontFile& file = *TestFile();
    EXPECT_EQ(file.PresetName(0, 2), "Stereo");
    EXPECT_EQ(file.PresetName(0, 9), "");
    EXPECT_EQ(file.PresetStatus(0, 0), 0);
    EXPECT_EQ(file.PresetStatus(0, 3), 2);
    EXPECT_EQ(file.PresetStatus(0, 9), 1);
    EXPECT_FALSE(file.BankIsEmpty(0));
    EXPECT_FALSE(file.BankIsEmpty(128));
    EXPECT_TRUE(file.BankIsEmpty(5));
}

TEST(SoundFontBanks, FilesThatAreNotBanksOrHaveNoPresets) {
    Sf2Bank without_pdta = TestBank();
    without_pdta.with_pdta = false;
    std::string error;
    auto file = LoadBank(without_pdta.Write(), &error);
    ASSERT_TRUE(file) << error;
    EXPECT_TRUE(file->presets().empty());
    SoundFontBank bank({file});
    bank.SelectBank(0, 0);
    bank.SelectPreset(0, 0);
    EXPECT_EQ(bank.FindZone(0, 60, 100), nullptr);

    EXPECT_FALSE(LoadBank({'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, &error));
    EXPECT_EQ(error, "not a SoundFont 2 bank");
    EXPECT_FALSE(LoadBank({1, 2, 3}));
    // LIST chunks nested past the reader's depth.
    std::vector<uint8_t> body;
    for (int i = 0; i < 40; ++i) body = Sf2Bank::List("deep", body);
    EXPECT_FALSE(LoadBank(Sf2Bank::Tag("RIFF") + Sf2Bank::U32(uint32_t(body.size() + 4)) + Sf2Bank::Tag("sfbk") + body, &error));
    EXPECT_EQ(error, "its chunks nest too deeply");
}

// Plays every key of every preset of a bank for a while; under the address
// sanitizer any read outside the data fails the test.
void PlayEverything(const std::shared_ptr<const dsp::SoundFontFile>& file) {
    SoundFontBank bank({file});
    const float* kernel = dsp::SincInterpolationKernel().data.data();
    float w[8];
    volatile float sink = 0.0f;
    for (const dsp::SfPresetHeader& p : file->presets()) {
        bank.SelectBank(0, p.bank);
        bank.SelectPreset(0, p.preset);
        for (int32_t key = 0; key < 128; key += 7) {
            SampleReader reader;
            if (reader.Start(bank, 0, key, 100) != SampleReader::StartResult::kStarted) continue;
            reader.SetIncrement(SampleReader::IncrementFor(key / 8.0));
            for (int i = 0; i < 3000 && reader.Advance(i > 2000); ++i) {
                reader.Weights(kernel, w);
                sink = sink + reader.ReadPrimary(w) + (reader.stereo() ? reader.ReadSecondary(w) : 0.0f);
            }
        }
    }
}

TEST(SoundFontBanks, DamagedBanksLoadSafelyOrAreRefused) {
    // Indices and sample points that point nowhere.
    Sf2Bank b = TestBank();
    b.instruments.push_back({"bad", {{{kSampleId, 999}},
                                     {{kModes, 1}, {0, 30000}, {4, 32767}, {kSampleId, 0}},  // start past every sample
                                     {{kModes, 1}, {2, 500}, {3, -500}, {kSampleId, 0}},      // inverted loop
                                     {{kModes, 3}, {1, -32768}, {12, -32768}, {kSampleId, 0}}}});  // end before start
    b.samples.push_back({"badlink", ConstData(10, 1)});
    b.samples.back().type = 2;
    b.samples.back().link = 999;
    b.samples.push_back({"inverted", ConstData(10, 1)});
    b.samples.back().loop_start = 9;
    b.samples.back().loop_end = 2;
    b.instruments.push_back({"links", {{{kSampleId, 4}}, {{kModes, 1}, {kSampleId, 5}}}});
    b.presets.push_back({"BadInstrument", 10, 0, {{{kInstrument, 999}}}});
    b.presets.push_back({"Bad", 11, 0, {{{kInstrument, 6}}}});
    b.presets.push_back({"Links", 12, 0, {{{kInstrument, 7}}}});
    const std::vector<uint8_t> bytes = b.Write();
    auto file = LoadBank(bytes);
    ASSERT_TRUE(file);
    PlayEverything(file);

    // Every way of cutting the file short, and single damaged bytes.
    for (size_t cut = 0; cut < bytes.size(); cut += 3)
        if (auto f = LoadBank(std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut)))) PlayEverything(f);
    std::mt19937 random(1234);
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> damaged = bytes;
        for (int j = 0; j < 4; ++j) damaged[random() % damaged.size()] = uint8_t(random());
        if (auto f = LoadBank(damaged)) PlayEverything(f);
    }
}

}  // namespace
}  // namespace tl::test
