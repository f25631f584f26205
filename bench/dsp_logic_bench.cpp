// Time per sample of the logic and utility modules, with streaming inputs
// (sines crossing the logic thresholds every 18 samples or so) and, where it
// matters, with static inputs that let the module sleep.
#include <string>
#include <utility>
#include <vector>

#include "bench/engine_bench.h"

namespace tl::bench {
namespace {

struct Stream {
    int32_t plug;  // a plug index; -1 - k: the k-th duplicated plug
    double lo, hi, period;
};

struct Setup {
    const char* type;
    int32_t out_plug;              // -1 - k: the k-th duplicated plug
    int32_t duplicates = 0;        // plugs of description `duplicate_of`
    int32_t duplicate_of = 0;
    std::vector<Stream> streams;
    std::vector<std::pair<int32_t, const char*>> settings;
};

void Run(benchmark::State& state, const Setup& s) {
    BenchGraph g;
    ug_base* m = g.Add(s.type, 0);
    // Wired plugs of duplicated descriptions, as construction makes them.
    std::vector<int32_t> extra;
    if (s.duplicates > 0) {
        InterfaceList list;
        m->ListInterface(list);
        const InterfaceObject& d = list[size_t(s.duplicate_of)];
        for (int32_t i = 0; i < s.duplicates; ++i) {
            m->AddPlug(std::make_unique<UPlug>(m, d.direction, d.datatype, 0));
            extra.push_back(m->PlugCount() - 1);
        }
        m->SetupSampleBlocks();
    }
    auto plug = [&](int32_t p) { return p >= 0 ? p : extra[size_t(-1 - p)]; };
    for (const Stream& st : s.streams) BenchGraph::Wire(g.AddStream(st.lo, st.hi, st.period), 0, m, plug(st.plug));
    for (auto& [p, text] : s.settings) BenchGraph::Set(m, p, text);
    g.Listen(m, plug(s.out_plug));
    g.Start();
    g.Measure(state);
}

const Stream kSignal{0, -0.5, 0.5, 37.3};

// "Voltage To List" needs a list to read: it drives a switch's "Choice"
// (three entries), swept over them every 441 samples.
void VoltageToList(benchmark::State& state) {
    BenchGraph g;
    ug_base* v = g.Add("Voltage To List", 0);
    ug_base* sw = g.Add("Switch (1->Many)", -1);
    BenchGraph::Wire(g.AddStream(0.0, 1.0, 441.0), 0, v, 0);
    BenchGraph::Wire(v, 1, sw, 0);
    g.Start();
    g.Measure(state);
}
BENCHMARK(VoltageToList);

// Gates: "Output" 0, inputs duplicated from description 1.
BENCHMARK_CAPTURE(Run, and_2_streaming, Setup{"AND Gate", 0, 2, 1, {{-1, -0.5, 0.5, 37.3}, {-2, -0.5, 0.5, 53.1}}, {}});
BENCHMARK_CAPTURE(Run, xor_3_streaming, Setup{"XOR Gate", 0, 3, 1,
                                              {{-1, -0.5, 0.5, 37.3}, {-2, -0.5, 0.5, 53.1}, {-3, -0.5, 0.5, 71.7}}, {}});
BENCHMARK_CAPTURE(Run, and_2_static, Setup{"AND Gate", 0, 2, 1, {}, {}});
BENCHMARK_CAPTURE(Run, not_streaming, Setup{"NOT Gate", 1, 0, 0, {kSignal}, {}});
// Clocked: "Clock" 0 (and "Input" 1 on the shift register).
BENCHMARK_CAPTURE(Run, step_counter_4_streaming, Setup{"Step Counter", -1, 4, 2, {kSignal}, {}});
BENCHMARK_CAPTURE(Run, decade_streaming, Setup{"Decade Counter", 2, 0, 0, {kSignal}, {}});
BENCHMARK_CAPTURE(Run, binary_streaming, Setup{"Binary Counter", 2, 0, 0, {kSignal}, {}});
BENCHMARK_CAPTURE(Run, shift_streaming, Setup{"Shift Register", 3, 0, 0, {kSignal, {1, -0.5, 0.5, 91.0}}, {}});
BENCHMARK_CAPTURE(Run, comparator_streaming_a, Setup{"Comparator", 2, 0, 0, {kSignal}, {{1, "1"}}});
BENCHMARK_CAPTURE(Run, monostable_streaming, Setup{"Monostable", 2, 0, 0, {kSignal}, {{1, "0.01"}}});

// Utility.
BENCHMARK_CAPTURE(Run, sample_hold_streaming_hold, Setup{"Sample and Hold", 2, 0, 0, {kSignal, {1, -0.5, 0.5, 91.0}}, {}});
BENCHMARK_CAPTURE(Run, quantiser_streaming, Setup{"Quantiser", 2, 0, 0, {kSignal}, {{1, "0.5"}}});
BENCHMARK_CAPTURE(Run, quantiser_streaming_step, Setup{"Quantiser", 2, 0, 0, {kSignal, {1, 0.01, 0.2, 441.0}}, {}});
BENCHMARK_CAPTURE(Run, clipper_streaming, Setup{"Clipper", 3, 0, 0, {kSignal}, {{1, "3"}, {2, "-3"}}});
BENCHMARK_CAPTURE(Run, rectifier, Setup{"Rectifier", 1, 0, 0, {kSignal}, {}});
BENCHMARK_CAPTURE(Run, inverter, Setup{"Inverter", 1, 0, 0, {kSignal}, {}});
BENCHMARK_CAPTURE(Run, denormal_detector, Setup{"Denormal Detector", 1, 0, 0, {kSignal}, {}});
BENCHMARK_CAPTURE(Run, denormal_cleaner, Setup{"Denormal Cleaner", 1, 0, 0, {kSignal}, {}});
BENCHMARK_CAPTURE(Run, peak_follower_static_rates, Setup{"Peak Follower", 3, 0, 0, {kSignal}, {{1, "1"}, {2, "5"}}});
BENCHMARK_CAPTURE(Run, peak_follower_streaming_attack,
                  Setup{"Peak Follower", 3, 0, 0, {kSignal, {1, 0.05, 0.5, 441.0}}, {{2, "5"}}});
BENCHMARK_CAPTURE(Run, switch_1_to_4, Setup{"Switch (1->Many)", -1, 4, 2, {{1, -0.5, 0.5, 37.3}}, {{0, "2"}}});
BENCHMARK_CAPTURE(Run, switch_4_to_1, Setup{"Switch (Many->1)", 1, 4, 2,
                                             {{-1, -0.5, 0.5, 37.3}, {-2, -0.5, 0.5, 53.1}}, {{0, "1"}}});
BENCHMARK_CAPTURE(Run, test_tone, Setup{"1 KHz Tone", 0, 0, 0, {}, {}});
BENCHMARK_CAPTURE(Run, fixed_values, Setup{"Fixed Values", -1, 1, 0, {}, {}});

}  // namespace
}  // namespace tl::bench
