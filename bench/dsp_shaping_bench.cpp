// Time per sample of the wave shapers and of the phase-distortion oscillator
// (which shapes the phase of a cosine), and the cost of the formula
// evaluator that fills a formula curve when the engine is built.
#include "bench/engine_bench.h"
#include "dsp/shaping/expression_evaluator.h"
#include "dsp/shaping/wave_shape_curve.h"

namespace tl::bench {
namespace {

// "WaveShaper" / "WaveShaper2": Signal In 0, Signal Out 1. Without stored
// curves the default ones play (the identity; 5 × sin(x/π)).
void WaveShaper(benchmark::State& state, const char* type) {
    BenchGraph g;
    ug_base* shaper = g.Add(type, 0);
    StoredValues curves;
    curves.type_name = type;
    shaper->TakeStoredValues(curves);
    BenchGraph::Wire(g.AddStream(-0.6, 0.6), 0, shaper, 0);
    g.Listen(shaper, 1);
    g.Start();
    g.Measure(state);
}
BENCHMARK_CAPTURE(WaveShaper, points_curve, "WaveShaper");
BENCHMARK_CAPTURE(WaveShaper, formula_curve, "WaveShaper2");

// "Phase Dist Osc": Pitch 0, Modulation Depth 1, Audio Out 2, Wave1 3,
// Wave2 4, Freq Scale 5.
void PhaseDistOsc(benchmark::State& state, const char* wave1, const char* wave2, bool streaming) {
    BenchGraph g;
    ug_base* osc = g.Add("Phase Dist Osc", 0);
    BenchGraph::Set(osc, 3, wave1);
    BenchGraph::Set(osc, 4, wave2);
    if (streaming) {
        BenchGraph::Wire(g.AddStream(0.3, 0.5, 4410.0), 0, osc, 0);
        BenchGraph::Wire(g.AddStream(0.0, 0.97, 3000.0), 0, osc, 1);
    } else {
        BenchGraph::Set(osc, 0, "4");
        BenchGraph::Set(osc, 1, "5");
    }
    g.Listen(osc, 2);
    g.Start();
    g.Measure(state);
}
BENCHMARK_CAPTURE(PhaseDistOsc, saw_static, "0", "-1", false);
BENCHMARK_CAPTURE(PhaseDistOsc, square_static, "1", "-1", false);
BENCHMARK_CAPTURE(PhaseDistOsc, reso2_static, "6", "-1", false);
BENCHMARK_CAPTURE(PhaseDistOsc, saw_and_pulse_static, "0", "2", false);
BENCHMARK_CAPTURE(PhaseDistOsc, square_streaming_pitch_and_depth, "1", "-1", true);
BENCHMARK_CAPTURE(PhaseDistOsc, reso3_and_dbl_sine_streaming_pitch_and_depth, "7", "3", true);

// One evaluation of the default formula, and a whole formula curve (513).
void EvaluateFormula(benchmark::State& state) {
    dsp::Evaluator evaluator;
    double v = 0.0;
    double x = -5.0;
    for (auto _ : state) {
        evaluator.EvaluateWith("x", x, dsp::kDefaultFormulaCurve, v);
        benchmark::DoNotOptimize(v);
        x = x > 5.0 ? -5.0 : x + 0.01;
    }
}
BENCHMARK(EvaluateFormula);

void FillFormulaCurve(benchmark::State& state) {
    dsp::Evaluator evaluator;
    dsp::WaveShapeTable table;
    for (auto _ : state) {
        dsp::FillFromFormula("exp(-abs(x)/2) * 5 * sgn(x) + 0.1 * x^3 / 25", evaluator, table);
        benchmark::DoNotOptimize(table.entries.data());
    }
}
BENCHMARK(FillFormulaCurve);

}  // namespace
}  // namespace tl::bench
