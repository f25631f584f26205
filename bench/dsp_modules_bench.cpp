// Time per sample of every DSP module, with streaming and with static inputs
// (static inputs let most modules settle and sleep, which is the point).
// Inputs a case does not set have their document defaults. Counters print
// seconds per unit ("n" = ns).
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "bench/engine_bench.h"

namespace tl::bench {
namespace {

using Settings = std::vector<std::pair<int32_t, const char*>>;

// Sets the case's values, listens to the output, starts, runs `warmup`
// samples (for static modules to settle and sleep), then times host blocks.
void Time(benchmark::State& state, BenchGraph& g, ug_base* m, int32_t out_plug, const Settings& settings,
          size_t warmup = 4096) {
    for (const auto& [plug, text] : settings) BenchGraph::Set(m, plug, text);
    g.Listen(m, out_plug);
    g.Start(warmup);
    g.Measure(state);
}

// Signal streaming, everything else set by value.
void Streaming(benchmark::State& state, const char* type, int32_t out_plug, Settings settings,
               int32_t signal_plug = 0) {
    BenchGraph g;
    ug_base* m = g.Add(type, 0);
    if (signal_plug >= 0) BenchGraph::Wire(g.AddStream(-0.5, 0.5), 0, m, signal_plug);
    Time(state, g, m, out_plug, settings);
}

// Signal and a control input both streaming.
void Modulated(benchmark::State& state, const char* type, int32_t out_plug, int32_t control_plug, double lo,
               double hi, Settings settings, int32_t signal_plug = 0) {
    BenchGraph g;
    ug_base* m = g.Add(type, 0);
    if (signal_plug >= 0) BenchGraph::Wire(g.AddStream(-0.5, 0.5), 0, m, signal_plug);
    BenchGraph::Wire(g.AddStream(lo, hi, 4410.0), 0, m, control_plug);
    Time(state, g, m, out_plug, settings);
}

// Every input set by value; timed after two seconds, once settled.
void Static(benchmark::State& state, const char* type, int32_t out_plug, Settings settings) {
    BenchGraph g;
    ug_base* m = g.Add(type, 0);
    Time(state, g, m, out_plug, settings, 88200);
}

// Oscillator: plugs Pitch 0, Pulse Width 1, Waveform 2, Audio Out 3, Sync 4,
// Phase Mod 5, Freq Scale 6, PM Depth 7.
BENCHMARK_CAPTURE(Streaming, osc_saw_static_pitch, "Oscillator", 3, {{0, "4"}, {2, "1"}}, -1);
BENCHMARK_CAPTURE(Streaming, osc_sine_static_pitch, "Oscillator", 3, {{0, "4"}, {2, "0"}}, -1);
BENCHMARK_CAPTURE(Streaming, osc_pulse_static_width, "Oscillator", 3, {{0, "4"}, {2, "4"}, {1, "2"}}, -1);
BENCHMARK_CAPTURE(Streaming, osc_white_noise, "Oscillator", 3, {{2, "5"}}, -1);
BENCHMARK_CAPTURE(Streaming, osc_pink_noise, "Oscillator", 3, {{2, "6"}}, -1);
BENCHMARK_CAPTURE(Modulated, osc_saw_streaming_pitch, "Oscillator", 3, 0, 0.3, 0.5, {{2, "1"}}, -1);
BENCHMARK_CAPTURE(Modulated, osc_pulse_streaming_width, "Oscillator", 3, 1, -0.8, 0.8, {{0, "4"}, {2, "4"}}, -1);
BENCHMARK_CAPTURE(Modulated, osc_sine_phase_mod, "Oscillator", 3, 5, -0.5, 0.5, {{0, "4"}, {2, "0"}}, -1);
BENCHMARK_CAPTURE(Modulated, osc_saw_sync, "Oscillator", 3, 4, -0.5, 0.5, {{0, "4"}, {2, "1"}}, -1);

// Filters: plug 0 "Signal", 1 "Pitch", 2 "Resonance" where present.
BENCHMARK_CAPTURE(Streaming, sv_low_pass_only, "SV Filter", 3, {{1, "6"}, {2, "5"}});
BENCHMARK_CAPTURE(Modulated, sv_low_pass_streaming_pitch, "SV Filter", 3, 1, 0.4, 0.8, {{2, "5"}});
BENCHMARK_CAPTURE(Modulated, sv_band_pass_streaming_pitch, "SV Filter", 5, 1, 0.4, 0.8, {{2, "5"}});
BENCHMARK_CAPTURE(Static, sv_static_input, "SV Filter", 3, {{0, "2"}, {1, "6"}});
BENCHMARK_CAPTURE(Streaming, one_pole_lp, "1 Pole LP", 2, {{1, "6"}});
BENCHMARK_CAPTURE(Modulated, one_pole_lp_streaming_pitch, "1 Pole LP", 2, 1, 0.4, 0.8, {});
BENCHMARK_CAPTURE(Static, one_pole_lp_static_input, "1 Pole LP", 2, {{0, "2"}, {1, "6"}});
BENCHMARK_CAPTURE(Streaming, one_pole_hp, "1 Pole HP", 2, {{1, "6"}});
BENCHMARK_CAPTURE(Streaming, moog_ladder, "Moog Filter", 3, {{1, "6"}, {2, "3"}});
BENCHMARK_CAPTURE(Modulated, moog_ladder_streaming_pitch, "Moog Filter", 3, 1, 0.4, 0.8, {{2, "3"}});
BENCHMARK_CAPTURE(Static, moog_ladder_static_input, "Moog Filter", 3, {{0, "2"}, {1, "6"}});
BENCHMARK_CAPTURE(Streaming, all_pass, "All Pass", 3, {{1, "6"}});
BENCHMARK_CAPTURE(Modulated, all_pass_streaming_pitch, "All Pass", 3, 1, 0.4, 0.8, {});
BENCHMARK_CAPTURE(Static, all_pass_static_input, "All Pass", 3, {{0, "2"}, {1, "6"}});
BENCHMARK_CAPTURE(Streaming, parametric_eq, "Parametric EQ", 3, {{1, "6"}, {2, "1"}, {5, "1"}});
BENCHMARK_CAPTURE(Modulated, parametric_eq_streaming_pitch, "Parametric EQ", 3, 1, 0.4, 0.8, {{2, "1"}, {5, "1"}});
BENCHMARK_CAPTURE(Static, parametric_eq_static_input, "Parametric EQ", 3, {{0, "2"}, {1, "6"}, {5, "1"}});

// Amplifier and mixing.
BENCHMARK_CAPTURE(Streaming, vca_static_volume, "VCA", 2, {{1, "8"}});
BENCHMARK_CAPTURE(Modulated, vca_decibel_streaming_volume, "VCA", 2, 1, 0.0, 1.0, {{3, "0"}});
BENCHMARK_CAPTURE(Modulated, vca_exponential_streaming_volume, "VCA", 2, 1, 0.0, 1.0, {{3, "1"}});
BENCHMARK_CAPTURE(Modulated, vca_linear_streaming_volume, "VCA", 2, 1, 0.0, 1.0, {{3, "2"}});
BENCHMARK_CAPTURE(Static, vca_static_input, "VCA", 2, {{0, "2"}, {1, "8"}});
BENCHMARK_CAPTURE(Streaming, pan_static_position, "Pan", 2, {{1, "1"}, {4, "8"}});
BENCHMARK_CAPTURE(Modulated, pan_streaming_position, "Pan", 2, 1, -0.5, 0.5, {{4, "8"}});
BENCHMARK_CAPTURE(Static, pan_static_input, "Pan", 2, {{0, "2"}, {1, "1"}});
BENCHMARK_CAPTURE(Streaming, x_mix_static_mix, "X-Mix", 3, {{1, "1"}, {2, "1"}});
BENCHMARK_CAPTURE(Modulated, x_mix_streaming_mix, "X-Mix", 3, 2, -0.5, 0.5, {{1, "1"}});
BENCHMARK_CAPTURE(Static, x_mix_static_input, "X-Mix", 3, {{0, "2"}, {1, "1"}, {2, "1"}});
BENCHMARK_CAPTURE(Streaming, level_adj, "Level Adj", 2, {{1, "8"}});
BENCHMARK_CAPTURE(Modulated, ring_modulator, "Ring Modulator", 2, 1, -0.5, 0.5, {});
BENCHMARK_CAPTURE(Static, ring_modulator_static_input, "Ring Modulator", 2, {{0, "2"}, {1, "3"}});
BENCHMARK_CAPTURE(Modulated, multiply, "Multiply", 2, 1, -0.5, 0.5, {});
BENCHMARK_CAPTURE(Modulated, divide, "Divide", 2, 1, 0.1, 0.5, {});
BENCHMARK_CAPTURE(Modulated, subtract, "Subtract", 2, 1, -0.5, 0.5, {});
BENCHMARK_CAPTURE(Static, subtract_static_input, "Subtract", 2, {{0, "2"}, {1, "3"}});
BENCHMARK_CAPTURE(Streaming, floor, "Floor", 1, {});
BENCHMARK_CAPTURE(Static, floor_static_input, "Floor", 1, {{0, "2.5"}});
BENCHMARK_CAPTURE(Streaming, ceil, "Ceil", 1, {});

}  // namespace
}  // namespace tl::bench
