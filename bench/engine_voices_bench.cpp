// Cost of voices: 1, 16 and 128 held notes of oscillator -> state-variable
// filter -> VCA (with an ADSR on the volume), in nanoseconds per voice-sample;
// and the cost per host block of a container whose 200 voices all sleep,
// beside one whose single voice sleeps.
#include <benchmark/benchmark.h>

#include <ctime>
#include <map>

#include "tests/engine/polyphony/synth_patch.h"

namespace tl::bench {
namespace {

using test::NoteOnMsg;
using test::NotePatch;

constexpr int32_t kHostBlock = 512;

struct VoicePatch {
    explicit VoicePatch(int16_t polyphony) : rig(kHostBlock, polyphony) {
        ug_base* osc = rig.AddToVoices("Oscillator");
        ug_base* filter = rig.AddToVoices("SV Filter");
        ug_base* adsr = rig.AddToVoices("ADSR");
        ug_base* vca = rig.AddToVoices("VCA");
        rig.Wire(rig.notes, "Pitch", osc, "Pitch");
        rig.Wire(osc, "Audio Out", filter, "Signal");
        rig.Wire(filter, "Low Pass", vca, "Signal");
        rig.Wire(rig.notes, "Gate", adsr, "Gate");
        rig.Wire(adsr, "Signal Out", vca, "Volume");
        rig.Listen(vca, "Output")->keep = false;
        rig.Set(osc, "Waveform", "1");
        rig.Set(filter, "Pitch", "6");
        rig.Set(filter, "Resonance", "5");
        rig.Set(adsr, "Attack", "1");
        rig.Set(adsr, "Decay", "3");
        rig.Set(adsr, "Sustain", "7");
        rig.Set(adsr, "Release", "4");
        rig.Set(adsr, "Overall Level", "10");
        rig.Set(rig.notes, "Channel", "-1");
        rig.Start();
    }
    // Per-block and per-voice-sample figures from the process's CPU time, so
    // that other work on the machine does not count.
    void Measure(benchmark::State& state, int64_t voices) {
        const std::clock_t begin = std::clock();
        for (auto _ : state) rig.master().ProcessBlock(kHostBlock);
        const double ns = double(std::clock() - begin) * 1e9 / double(CLOCKS_PER_SEC);
        const double blocks = double(state.iterations());
        state.counters["ns_per_host_block"] = ns / blocks;
        if (voices > 0) state.counters["ns_per_voice_sample"] = ns / (blocks * double(voices) * kHostBlock);
        state.counters["awake_voices"] = double(rig.synth->AwakeVoiceCount());
    }
    NotePatch rig;
};

void HeldVoices(benchmark::State& state) {
    const int16_t voices = int16_t(state.range(0));
    VoicePatch patch(voices);
    std::multimap<SampleTime, uint32_t> chord;
    for (int32_t v = 0; v < voices; ++v) chord.insert({SampleTime(v), NoteOnMsg(36 + v % 64, 100, v / 64)});
    patch.rig.Play(44100, kHostBlock, chord);
    patch.Measure(state, voices);
}
BENCHMARK(HeldVoices)->Arg(1)->Arg(16)->Arg(128)->Unit(benchmark::kMicrosecond);

void SleepingVoices(benchmark::State& state) {
    VoicePatch patch(int16_t(state.range(0)));
    patch.rig.Play(8192, kHostBlock);
    patch.Measure(state, 0);
}
BENCHMARK(SleepingVoices)->Arg(1)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tl::bench
