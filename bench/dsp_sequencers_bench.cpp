// Time per sample of the sequencer family, the command module's trigger scan
// and the patch-evolution analyser, each busy as in use: notes, ticks and
// frames keep coming. Run by hand; figures go to bench/RESULTS.md.
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "dsp/analysis/complex_fft.h"
#include "dsp/analysis/ug_genprog.h"
#include "dsp/sequencers/ug_step_sequencer.h"
#include "tests/support/engine_rig.h"

namespace tl::bench {
namespace {

using test::EngineRig;

constexpr int32_t kBlock = 128;
constexpr size_t kChunk = 44100;  // samples per measured iteration

// Runs the rig kChunk samples per iteration and reports ns per sample.
void Measure(benchmark::State& state, EngineRig& rig, const std::function<void(SampleTime)>& feed = {}) {
    for (auto _ : state) {
        if (feed) feed(rig.master().SampleClock());
        rig.Run(kChunk, kBlock);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kChunk));
    state.counters["ns_per_sample"] =
        benchmark::Counter(double(kChunk), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void DrumTriggerPlaying(benchmark::State& state) {
    EngineRig rig(kBlock);
    ug_container* box = rig.AddVoiceContainer(6);
    ug_base* drums = rig.Add("Drum Trigger", 10, box);
    auto* midi = rig.Make<test::MidiSource>(EngineRig::kSourceSort);
    rig.Wire(midi, 0, drums, "MIDI In");
    // Every pair drives an amplifier, as drum voices would.
    for (int32_t trig : {5, 7, 9, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 36, 38}) {
        ug_base* vca = rig.Add("VCA", 10, box);
        rig.Wire(drums, trig, vca, "Volume");
        rig.Wire(drums, trig + 1, vca, "Signal");
    }
    rig.Start();
    // 16th notes at 120 bpm across the kit: one every 5512 samples.
    Measure(state, rig, [&](SampleTime now) {
        for (SampleTime t = 0; t + 5512 < kChunk; t += 5512) {
            const int32_t note = 35 + int32_t((now + t) / 5512 % 23);
            midi->Emit(now + t, test::NoteOnMsg(note, 100));
            midi->Emit(now + t + 2000, test::NoteOffMsg(note));
        }
    });
}
BENCHMARK(DrumTriggerPlaying);

void DrumSequencerFullPatterns(benchmark::State& state) {
    EngineRig rig(kBlock);
    auto* seq = static_cast<ug_step_sequencer*>(rig.Add("Drum Sequencer"));
    rig.ListenMidi(seq, "MIDI Out");
    auto p = std::make_shared<SequencerPatterns>();
    p->drums = true;
    p->current_pattern = 0;
    p->tempo = 300.0f;
    p->step_counts[0] = 32;
    for (auto& mask : p->masks[0]) mask = 0xFFFFFFFFu;
    StoredValues v;
    v.patterns = p;
    seq->TakeStoredValues(v);
    rig.Start();
    Measure(state, rig);
}
BENCHMARK(DrumSequencerFullPatterns);

void TriggerToMidiScanning(benchmark::State& state) {
    EngineRig rig(kBlock);
    ug_base* m = rig.Add("Trigger to MIDI");
    std::vector<float> gate(kChunk * 64);
    for (size_t i = 0; i < gate.size(); ++i) gate[i] = (i / 2205) % 2 ? 1.0f : 0.0f;  // 10 notes a second
    rig.Stream(m, "Gate", gate);
    rig.ListenMidi(m, "MIDI Data");
    rig.Start();
    Measure(state, rig);
}
BENCHMARK(TriggerToMidiScanning);

void OsCommandScanning(benchmark::State& state) {
    EngineRig rig(kBlock);
    ug_base* m = rig.Add("OS Command");
    // An empty command: the scan alone, no process started.
    rig.Stream(m, "Trigger in", std::vector<float>(kChunk * 64, 0.25f));
    rig.Start();
    Measure(state, rig);
}
BENCHMARK(OsCommandScanning);

void GenProgPass(benchmark::State& state) {
    EngineRig rig(kBlock);
    rig.Add("GenProg Trigger", 100);
    auto* g = static_cast<ug_genprog*>(rig.Add("GenProg", 0));
    rig.Stream(g, "Original", rig.SineSamples(1000.0, 0.5f, 60000));
    rig.Start();
    // Inside the first pass (51200 samples): capture plus a 1024-point frame
    // every 512 samples. One second, once.
    Measure(state, rig);
    benchmark::DoNotOptimize(g->PassesDone());
}
BENCHMARK(GenProgPass)->Iterations(1);

void Fft1024(benchmark::State& state) {
    dsp::ComplexFft fft(10);
    std::vector<float> re(1024), im(1024);
    for (auto _ : state) {
        for (size_t i = 0; i < re.size(); ++i) re[i] = float(i % 17), im[i] = 0.0f;
        fft.Forward(re.data(), im.data(), 1.0f / 1024.0f);
        benchmark::DoNotOptimize(re.data());
    }
}
BENCHMARK(Fft1024);

}  // namespace
}  // namespace tl::bench
