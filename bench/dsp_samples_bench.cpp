// Cost of sample playback per voice-sample: "Soundfont Player" voices held
// on a looped zone (mono and stereo samples, a few voices and many), the
// sample reader alone, and "Audio In" playing a stereo file. Counters print
// seconds per unit ("n" = ns).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "dsp/samples/sample_reader.h"
#include "dsp/tables/named_tables.h"
#include "tests/dsp/samples/sample_fixtures.h"
#include "tests/support/engine_rig.h"

namespace tl {
namespace {

using test::EngineRig;
using test::operator+;
using test::operator+=;

// Preset 0 plays a mono looped sine, preset 1 a stereo pair, both looped.
const std::string& BankPath() {
    // The static runs this lambda on the first call only, so both soundfont benchmarks share one
    // bank file and later calls just return its path.
    static const std::string path = [] {
        test::Sf2Bank b;
        test::Sf2Sample mono{"mono", test::SineData(44100, 97.3)};
        mono.loop_start = 1000;
        mono.loop_end = 40000;
        b.samples.push_back(mono);
        // Adds right as sample 1 and left as sample 2, after mono at 0. Types 2 and 4 mark right
        // and left, and each link holds the other's index, so this push order must stay in step
        // with the links.
        for (int side = 0; side < 2; ++side) {
            test::Sf2Sample s{side ? "left" : "right", test::SineData(44100, side ? 97.3 : 101.1)};
            s.loop_start = 1000;
            s.loop_end = 40000;
            s.type = side ? 4 : 2;
            s.link = side ? 1 : 2;
            b.samples.push_back(s);
        }
        // Mode 1 loops for as long as the note lasts. The stereo instrument names only sample 2,
        // the left one; its partner is found through the link.
        b.instruments.push_back({"mono", {{{test::kModes, 1}, {test::kSampleId, 0}}}});
        b.instruments.push_back({"stereo", {{{test::kModes, 1}, {test::kSampleId, 2}}}});
        b.presets.push_back({"Mono", 0, 0, {{{test::kInstrument, 0}}}});
        b.presets.push_back({"Stereo", 1, 0, {{{test::kInstrument, 1}}}});
        return test::WriteTempFile("tl_bench_bank.sf2", b.Write()).string();
    }();
    return path;
}

// state.range(0) voices held on preset state.range(1).
void BM_SoundfontPlayerVoices(benchmark::State& state) {
    const int voices = int(state.range(0));
    const int preset = int(state.range(1));
    EngineRig rig(64);
    ug_container* container = rig.AddVoiceContainer(int16_t(voices));
    ug_base* player = rig.Add("Soundfont Player", -1, container);
    StoredValues stored;
    std::string table;
    // Sixteen bank and preset pairs follow the path in one string; for preset 1 each reads ",  0
    // 1".
    for (int c = 0; c < 16; ++c) table += ",  0   " + std::to_string(preset);
    stored.texts.assign(128, BankPath() + table);
    player->TakeStoredValues(stored);
    auto* midi = rig.Make<test::MidiSource>(EngineRig::kSourceSort);
    EngineRig::Wire(midi, 0, player, "MIDI In");
    rig.Listen(player, "Left Out");
    rig.Listen(player, "Right Out");
    rig.Start();
    // Every note has time 0, so the container must accept equal keys. Keys run from 36 up, 36 to
    // 67 for 32 voices, and no note-off is sent, so the looped voices keep sounding.
    std::multimap<SampleTime, uint32_t> notes;
    for (int v = 0; v < voices; ++v) notes.insert({0, test::NoteOnMsg(36 + v, 100)});
    // Delivers the notes and runs 4096 samples before timing, which keeps note starts out of the
    // result.
    rig.Run(4096, 64, midi, notes);
    for (auto _ : state) rig.master().ProcessBlock(512);
    // An iteration counts 512 samples for each voice, 16384 with 32 voices. A stereo voice counts
    // once, so its figure covers both channels.
    state.counters["per_voice_sample"] =
        benchmark::Counter(double(state.iterations()) * 512.0 * voices, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SoundfontPlayerVoices)->Args({1, 0})->Args({32, 0})->Args({1, 1})->Args({32, 1});

// The reader's step and 8-tap interpolation without the engine.
void BM_SampleReader(benchmark::State& state) {
    auto file = test::LoadBank([] {
        std::ifstream in(BankPath(), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }());
    dsp::SoundFontBank bank({file});
    bank.SelectBank(0, 0);
    bank.SelectPreset(0, int32_t(state.range(0)));
    dsp::SampleReader reader;
    reader.Start(bank, 0, 60, 100);
    // A fractional step keeps moving the position between samples, so the weights differ from one
    // output sample to the next.
    reader.SetIncrement(dsp::SampleReader::IncrementFor(1.2345));
    const float* kernel = dsp::SincInterpolationKernel().data.data();
    float w[8];
    float out[2][512];
    for (auto _ : state) {
        // One set of weights serves both channels, so stereo adds a second read but no second
        // weight computation.
        for (int i = 0; i < 512; ++i) {
            reader.Advance(false);
            reader.Weights(kernel, w);
            out[0][i] = reader.ReadPrimary(w);
            out[1][i] = reader.stereo() ? reader.ReadSecondary(w) : out[0][i];
        }
        benchmark::DoNotOptimize(out);
    }
    state.counters["per_sample"] =
        benchmark::Counter(double(state.iterations()) * 512.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SampleReader)->Arg(0)->Arg(1);

// "Audio In" looping a 16-bit stereo file, transposed so that it interpolates.
void BM_AudioInStereo(benchmark::State& state) {
    std::vector<uint8_t> data;
    // Interleaved channels: 882000 values make 441000 frames, ten seconds at 44100 Hz. Going
    // through int16_t first keeps the two's complement bits of negative values.
    for (int i = 0; i < 2 * 441000; ++i) data += test::Sf2Bank::U16(uint16_t(int16_t(10000 * std::sin(i * 0.01))));
    std::vector<uint8_t> fmt = test::Sf2Bank::U16(1) + test::Sf2Bank::U16(2) + test::Sf2Bank::U32(44100) +
                               test::Sf2Bank::U32(44100 * 4) + test::Sf2Bank::U16(4) + test::Sf2Bank::U16(16);
    // A sampler loop keeps it playing while the gate stays high.
    std::vector<uint8_t> sampler(36, 0);
    // Sets the low byte of the little-endian loop count to 1, matching the single loop record
    // appended next. That record's final zero, the play count, means repeat without end.
    sampler[28] = 1;
    sampler += test::Sf2Bank::U32(0) + test::Sf2Bank::U32(0) + test::Sf2Bank::U32(1000) + test::Sf2Bank::U32(400000) +
               test::Sf2Bank::U32(0) + test::Sf2Bank::U32(0);
    const std::vector<uint8_t> body = test::Sf2Bank::Chunk("fmt ", fmt) + test::Sf2Bank::Chunk("data", data) +
                                      test::Sf2Bank::Chunk("smpl", sampler);
    // The RIFF size covers the four-byte WAVE tag plus the chunks, but not the RIFF tag or the
    // size field itself.
    const std::string path = test::WriteTempFile("tl_bench.wav", test::Sf2Bank::Tag("RIFF") +
                                                                     test::Sf2Bank::U32(uint32_t(body.size() + 4)) +
                                                                     test::Sf2Bank::Tag("WAVE") + body).string();
    EngineRig rig(64);
    ug_base* player = rig.Add("Audio In");
    EngineRig::Set(player, "Mode", "0");
    EngineRig::Set(player, "File Name", path);
    EngineRig::Set(player, "Pitch Shift", "5.1");
    rig.Listen(player, "Left Out");
    rig.Start();
    rig.Run(1024);
    for (auto _ : state) rig.master().ProcessBlock(512);
    // Counts frames, not channel values, so the time covers both channels of the file.
    state.counters["per_sample"] =
        benchmark::Counter(double(state.iterations()) * 512.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AudioInStereo);

}  // namespace
}  // namespace tl
