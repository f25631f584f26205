// Time per sample of the delay lines, one benchmark per routine
// (interpolation × streaming modulation × streaming feedback), with a
// half-second line.
#include "bench/engine_bench.h"

namespace tl::bench {
namespace {

// "Delay" / "Delay2" plugs: Signal In 0, Modulation 1, Signal Out 2,
// Delay Time (secs) 3, Interpolate Output 4, Feedback 5.
void DelayRoutine(benchmark::State& state, const char* type, bool interpolated, bool modulated, bool fed_back) {
    BenchGraph g;
    ug_base* delay = g.Add(type, 0);
    BenchGraph::Wire(g.AddStream(-0.5, 0.5), 0, delay, 0);
    if (modulated)
        BenchGraph::Wire(g.AddStream(-0.4, 0.4, 4410.0), 0, delay, 1);
    else
        BenchGraph::Set(delay, 1, "2");
    if (fed_back)
        BenchGraph::Wire(g.AddStream(0.2, 0.6, 3000.0), 0, delay, 5);
    else
        BenchGraph::Set(delay, 5, "4");
    BenchGraph::Set(delay, 3, "0.5");
    BenchGraph::Set(delay, 4, interpolated ? "1" : "0");
    g.Listen(delay, 2);
    g.Start();
    g.Measure(state);
}

BENCHMARK_CAPTURE(DelayRoutine, plain, "Delay", false, false, false);
BENCHMARK_CAPTURE(DelayRoutine, plain_streaming_feedback, "Delay", false, false, true);
BENCHMARK_CAPTURE(DelayRoutine, plain_streaming_modulation, "Delay", false, true, false);
BENCHMARK_CAPTURE(DelayRoutine, plain_streaming_modulation_and_feedback, "Delay", false, true, true);
BENCHMARK_CAPTURE(DelayRoutine, interpolated, "Delay", true, false, false);
BENCHMARK_CAPTURE(DelayRoutine, interpolated_streaming_feedback, "Delay", true, false, true);
BENCHMARK_CAPTURE(DelayRoutine, interpolated_streaming_modulation, "Delay", true, true, false);
BENCHMARK_CAPTURE(DelayRoutine, interpolated_streaming_modulation_and_feedback, "Delay", true, true, true);
BENCHMARK_CAPTURE(DelayRoutine, delay2_interpolated_streaming_modulation, "Delay2", true, true, false);

}  // namespace
}  // namespace tl::bench
