// "Soundfont Player" and "Soundfont Oscillator" in an engine: pitch, the
// volume envelope, voices, channel selections.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "dsp/samples/ug_osc_sf.h"
#include "dsp/samples/ug_sample_player2.h"
#include "tests/dsp/samples/sample_fixtures.h"
#include "tests/support/signal_analysis.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/engine_rig.h"

namespace tl::test {
namespace {

using test::ZeroCrossingFrequency;


// A bank for envelope and voice tests: every zone plays a looped constant
// of 16000 (0.122 at the output, level 1), except where noted.
// Presets: 0 attack 1 s; 1 sustain 1000 with a 1 s decay; 2 velocity split:
// below 64 the constant, from 64 a silent sample; 3 a sine recorded at
// 22050 Hz with 50 samples per period (441 Hz), looped.
std::string EnvelopeBankPath() {
    static const std::string path = [] {
        Sf2Bank b;
        Sf2Sample level{"level", ConstData(2000, 16000)};
        level.loop_start = 100;
        level.loop_end = 1900;
        b.samples.push_back(level);
        Sf2Sample silent{"silent", ConstData(2000, 0)};
        silent.loop_start = 100;
        silent.loop_end = 1900;
        b.samples.push_back(silent);
        Sf2Sample sine{"sine", SineData(5000, 50.0)};
        sine.rate = 22050;
        sine.loop_start = 1000;
        sine.loop_end = 4000;
        b.samples.push_back(sine);
        b.instruments.push_back({"slow attack", {{{kAttack, 0}, {kModes, 1}, {kSampleId, 0}}}});
        b.instruments.push_back({"decay to nothing", {{{36, 0}, {kSustain, 1000}, {kModes, 1}, {kSampleId, 0}}}});
        b.instruments.push_back({"split", {{Range(kVelocities, 0, 63), {kModes, 1}, {kSampleId, 0}},
                                          {Range(kVelocities, 64, 127), {kModes, 1}, {kSampleId, 1}}}});
        b.instruments.push_back({"sine", {{{kModes, 1}, {kSampleId, 2}}}});
        for (uint16_t p = 0; p < 4; ++p) b.presets.push_back({"P" + std::to_string(p), p, 0, {{{kInstrument, int16_t(p)}}}});
        return WriteTempFile("tl_envelope_bank.sf2", b.Write()).string();
    }();
    return path;
}

std::string TestBankPath() {
    static const std::string path = WriteTempFile("tl_player_test_bank.sf2", TestBank().Write()).string();
    return path;
}

// A player in a container of `voices` voices, fed by a MIDI source, heard
// on both outputs.
struct SoundfontPlayerRig {
    explicit SoundfontPlayerRig(const std::string& bank_text, int16_t voices = 4) {
        container = rig.AddVoiceContainer(voices);
        player = static_cast<ug_sample_player2*>(rig.Add("Soundfont Player", -1, container));
        StoredValues stored;
        stored.texts.assign(128, bank_text);
        player->TakeStoredValues(stored);
        midi = rig.Make<MidiSource>(EngineRig::kSourceSort);
        EngineRig::Wire(midi, 0, player, "MIDI In");
        left = rig.Listen(player, "Left Out");
        right = rig.Listen(player, "Right Out");
        rig.Start();
    }
    void Play(size_t n, const std::multimap<SampleTime, uint32_t>& events) { rig.Run(n, 64, midi, events); }

    EngineRig rig;
    ug_container* container = nullptr;
    ug_sample_player2* player = nullptr;
    MidiSource* midi = nullptr;
    Sink* left = nullptr;
    Sink* right = nullptr;
};

TEST(SoundfontOscillator, PlaysTheSampleAtItsRecordedRateAtFiveVolts) {
    for (auto [volts, hz] : {std::pair{"5", 441.0}, std::pair{"6", 882.0}, std::pair{"4", 220.5}}) {
        EngineRig rig;
        ug_base* osc = rig.Add("Soundfont Oscillator");
        EngineRig::Set(osc, "File Name", EnvelopeBankPath());
        EngineRig::Set(osc, "Patch", "3");
        EngineRig::Set(osc, "Pitch", volts);
        rig.Gate(osc, "Gate", 100, -1);
        Sink* out = rig.Listen(osc, "Left (mono)");
        rig.Start();
        rig.Run(22050);
        // Silent until the gate rises, then the sine.
        EXPECT_EQ(out->samples[99], 0.0f);
        EXPECT_NEAR(ZeroCrossingFrequency(Slice(out->samples, 2000, 22050), kRigSampleRate), hz, 0.05) << volts << " V";
        const float peak = *std::max_element(out->samples.begin(), out->samples.end());
        EXPECT_NEAR(peak, 16000.0 / 32768.0 * 0.25, 0.002);
    }
}

TEST(SoundfontPlayer, AttackOfTimecentsZeroTakesOneSecond) {
    SoundfontPlayerRig p(EnvelopeBankPath());
    p.Play(50000, {{0, NoteOnMsg(69, 100)}});
    const std::vector<float>& out = p.right->samples;
    const float full = 16000.0f / 131072.0f;
    EXPECT_NEAR(out[22050], full * 0.5f, full * 0.002f);
    EXPECT_NEAR(out[44100], full, full * 0.002f);
    EXPECT_NEAR(out[49000], full, full * 0.002f);  // sustain 0 cB holds the full level
    EXPECT_LT(out[44000], out[44099]);
}

TEST(SoundfontPlayer, SustainOf1000CentibelsEndsTheVoiceAfterTheDecay) {
    // The stored selection puts channel 1 on preset 1.
    std::string table;
    for (int c = 0; c < 16; ++c) table += c == 0 ? ",  0   1" : ",  0   0";
    SoundfontPlayerRig q(EnvelopeBankPath() + table);
    q.Play(48000, {{0, NoteOnMsg(60, 100)}});
    const std::vector<float>& out = q.right->samples;
    EXPECT_GT(out[22050], 0.03f);
    EXPECT_EQ(out[45000], 0.0f);
    // The voices' sum stopped streaming.
    ASSERT_FALSE(q.right->statuses.empty());
    EXPECT_NE(q.right->statuses.back().status, ST_RUN);
    // The voice is free although its key is still down.
    EXPECT_FALSE(q.container->voices[0]->held);
}

TEST(SoundfontPlayer, ARestartedNoteFadesTheOldVoiceInAbout216Samples) {
    std::string table;
    for (int c = 0; c < 16; ++c) table += ",  0   2";
    SoundfontPlayerRig p(EnvelopeBankPath() + table);
    // The second note chooses the silent zone, so what sounds after it is
    // the first voice's fade alone.
    p.Play(20000, {{0, NoteOnMsg(60, 30)}, {10000, NoteOnMsg(60, 100)}});
    const std::vector<float>& out = p.right->samples;
    EXPECT_GT(out[9999], 0.1f);
    size_t silent_at = 10000;
    while (silent_at < out.size() && out[silent_at] > 1e-6f) ++silent_at;
    EXPECT_NEAR(double(silent_at - 10000), 216.0, 4.0);
}

// Frequencies of notes on channels and presets chosen by program change and
// bank select; channel 10 plays bank 128.
TEST(SoundfontPlayer, ChannelsPlayTheirPresetsAndChannelTenPlaysDrums) {
    struct Case {
        std::vector<uint32_t> before;
        uint32_t note;
        double hz;
    };
    const double a4 = 441.0;
    const Case cases[] = {
        {{}, NoteOnMsg(69, 100, 0), a4 * std::pow(2.0, 3.0 / 12)},                      // "Global": coarse +3
        {{ProgramChangeMsg(1, 0)}, NoteOnMsg(65, 100, 0), a4 * std::pow(2.0, (-4.0 + 0.2) / 12)},  // "Overlap": fine +20
        {{}, NoteOnMsg(69, 100, 9), 2 * a4},                                           // drums: coarse +12
        {{ControllerMsg(0, 0, 9), ProgramChangeMsg(0, 9)}, NoteOnMsg(69, 100, 9), 2 * a4},  // bank 0 on channel 10 is 128
        {{ControllerMsg(0, 128 & 0x7F, 0), ProgramChangeMsg(4, 0)}, NoteOnMsg(69, 30, 0), a4 * std::pow(2.0, 0.01 / 12)},
        {{0xE0u | 96u << 16}, NoteOnMsg(69, 100, 0), a4 * std::pow(2.0, (3.0 + 1.0) / 12)},  // bend +1
    };
    for (const Case& c : cases) {
        SoundfontPlayerRig p(TestBankPath());
        std::multimap<SampleTime, uint32_t> events;
        for (uint32_t m : c.before) events.insert({0, m});
        events.insert({10, c.note});
        p.Play(4000, events);
        EXPECT_NEAR(ZeroCrossingFrequency(Slice(p.right->samples, 200, 4000), kRigSampleRate), c.hz, 0.05)
            << std::hex << c.note << " after " << (c.before.empty() ? 0 : c.before[0]);
    }
}

TEST(SoundfontPlayer, StereoZonesAndRomSamples) {
    std::string table;
    for (int c = 0; c < 16; ++c) table += c == 1 ? ",  0   3" : ",  0   2";
    SoundfontPlayerRig p(TestBankPath() + table);
    p.Play(2000, {{0, NoteOnMsg(60, 100, 0)}, {1000, NoteOnMsg(60, 100, 1)}});
    EXPECT_NEAR(p.right->samples[500], 8000.0 / 131072.0, 1e-4);
    EXPECT_NEAR(p.left->samples[500], -8000.0 / 131072.0, 1e-4);
    // Channel 2's preset has only a ROM sample: it is marked, not played.
    EXPECT_TRUE(p.player->rom_sample());
}

TEST(SoundfontPlayer, PlayingNeverAllocates) {
    SoundfontPlayerRig p(TestBankPath(), 8);
    std::multimap<SampleTime, uint32_t> events;
    for (int i = 0; i < 40; ++i) {
        events.insert({SampleTime(100 * i), NoteOnMsg(40 + i, 100, i % 3 == 0 ? 9 : 0)});
        events.insert({SampleTime(100 * i + 50), ProgramChangeMsg(i % 5, 0)});
        events.insert({SampleTime(100 * i + 350), NoteOffMsg(40 + i, i % 3 == 0 ? 9 : 0)});
    }
    p.Play(64, {});
    AllocationCounter::Begin();
    p.Play(8000, events);
    EXPECT_EQ(AllocationCounter::End(), 0u);
    EXPECT_GT(*std::max_element(p.right->samples.begin(), p.right->samples.end()), 0.05f);
}

TEST(SoundfontOscillator, GatesRestartAndNeverAllocate) {
    EngineRig rig;
    ug_base* osc = rig.Add("Soundfont Oscillator");
    EngineRig::Set(osc, "File Name", EnvelopeBankPath());
    EngineRig::Set(osc, "Patch", "3");
    std::vector<float> gate(20000, 0.0f);
    for (size_t i = 1000; i < 3000; ++i) gate[i] = 1.0f;
    for (size_t i = 9000; i < 12000; ++i) gate[i] = 1.0f;
    rig.Stream(osc, "Gate", gate);
    rig.Stream(osc, "Pitch", std::vector<float>(20000, 0.5f));
    Sink* out = rig.Listen(osc, "Left (mono)");
    rig.Start();
    rig.Run(64);
    AllocationCounter::Begin();
    rig.Run(19000);
    EXPECT_EQ(AllocationCounter::End(), 0u);
    EXPECT_EQ(out->samples[999], 0.0f);
    // The falling gate does not stop a loop of mode 1; the second rise
    // restarts the sample from its first sample (a sine's zero).
    EXPECT_NE(out->samples[5000], 0.0f);
    EXPECT_NEAR(out->samples[9000], 0.0f, 1e-4);
    EXPECT_NEAR(out->samples[9000 + 12], out->samples[1000 + 12], 1e-6);
}

}  // namespace
}  // namespace tl::test
