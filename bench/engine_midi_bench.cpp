// MIDI through the engine: nanoseconds per event through "MIDI Filter", the
// merge of three streams ("MIDI Adder2") and "MIDI Player" (a looping file
// dense with notes), each drained by a module that only counts. Counters
// print seconds per event ("n" = ns).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "tests/support/engine_rig.h"

namespace tl {
namespace {

using test::EngineRig;
using test::MidiSource;

// Pops whatever reaches it and counts it.
class CountingDrain : public ug_base {
public:
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<CountingDrain>(); }
    std::string_view ClassName() const override { return "CountingDrain"; }
    void ListInterface(InterfaceList& list) override { list.Add(0, ValuePlug(&in_, DR_IN, DT_MIDI, "MIDI In", "")); }
    void Open() override {
        ug_base::Open();
        SetRoutine(&CountingDrain::IdleRoutine);
    }
    void Process(int32_t count) override {
        while (!in_.IsEmpty()) {
            in_.Pop();
            ++events;
        }
        ug_base::Process(count);
    }
    uint64_t events = 0;

private:
    midi_input in_;
};

constexpr int32_t kBlock = 256;

void Report(benchmark::State& state, uint64_t events) {
    state.counters["per_event"] =
        benchmark::Counter(double(events), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 256 events a block of 256 samples: notes and controllers, one in four
// outside the filter's channel range.
void BM_Filter(benchmark::State& state) {
    EngineRig rig(kBlock);
    auto* source = rig.Make<MidiSource>(EngineRig::kSourceSort);
    ug_base* filter = rig.Add("MIDI Filter", 20);
    EngineRig::Set(filter, "Channel Hi", "3");
    auto* drain = rig.Make<CountingDrain>(EngineRig::kSinkSort);
    EngineRig::Wire(source, 0, filter, "MIDI In");
    EngineRig::Wire(filter, "MIDI Out", drain, 0);
    rig.Start();
    uint64_t in = 0;
    for (auto _ : state) {
        const SampleTime now = rig.master().SampleClock();
        for (uint32_t k = 0; k < uint32_t(kBlock); ++k)
            source->out->Write(now + k, (k & 1 ? 0x90u : 0xB0u) | (k & 3) | (k & 0x7F) << 8 | 100u << 16);
        source->WakeReceivers(source->GetPlug(0));
        rig.master().ProcessBlock(kBlock);
        in += kBlock;
    }
    Report(state, in);
    state.counters["passed"] = double(drain->events) / double(in);
}
BENCHMARK(BM_Filter);

// Three sources of 85 events a block each, interleaved in time.
void BM_Merge(benchmark::State& state) {
    EngineRig rig(kBlock);
    auto* drain = rig.Make<CountingDrain>(EngineRig::kSinkSort);
    MidiSource* sources[3];
    for (auto*& s : sources) {
        s = rig.Make<MidiSource>(EngineRig::kSourceSort);
        EngineRig::Wire(s, 0, drain, 0);
    }
    for (auto& m : rig.root().voices[0]->modules)
        if (m->sort_order < 0) m->sort_order = 10;
    rig.Start();
    for (auto _ : state) {
        const SampleTime now = rig.master().SampleClock();
        for (uint32_t s = 0; s < 3; ++s) {
            for (uint32_t k = 0; k < 85; ++k) sources[s]->out->Write(now + 3 * k + s, 0x90u | (k & 0x7F) << 8);
            sources[s]->WakeReceivers(sources[s]->GetPlug(0));
        }
        rig.master().ProcessBlock(kBlock);
    }
    Report(state, drain->events);
}
BENCHMARK(BM_Merge);

// A looping file of 4 notes on every tick (480 a quarter at 120 bpm: about
// 3,800 events a second, with MIDI clock).
void BM_Player(benchmark::State& state) {
    std::vector<uint8_t> track;
    for (int tick = 0; tick < 1920; ++tick)
        for (int n = 0; n < 4; ++n) track.insert(track.end(), {uint8_t(n == 0 ? 1 : 0), 0x90, uint8_t(40 + n), 100});
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(uint8_t(track.size() >> shift));
    file.insert(file.end(), track.begin(), track.end());
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "tl-midi-bench.mid";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    EngineRig rig(kBlock);
    ug_base* player = rig.Add("MIDI Player", 20);
    EngineRig::Set(player, "File Name", path.string());
    EngineRig::Set(player, "Loop Mode", "1");
    auto* drain = rig.Make<CountingDrain>(EngineRig::kSinkSort);
    EngineRig::Wire(player, "MIDI Out", drain, 0);
    rig.Start();
    for (auto _ : state) rig.master().ProcessBlock(kBlock);
    Report(state, drain->events);
    std::filesystem::remove(path);
}
BENCHMARK(BM_Player);

}  // namespace
}  // namespace tl
