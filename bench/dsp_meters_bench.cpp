// Time per sample of the meters fed a streaming signal, with the display
// taking what they publish after every host block (as a panel would), and
// the 1024-point real FFT on its own.
#include <random>
#include <vector>

#include "bench/engine_bench.h"
#include "dsp/meters/real_fft.h"
#include "dsp/meters/ug_freq_anal.h"
#include "dsp/meters/ug_led.h"
#include "dsp/meters/ug_monitor.h"
#include "dsp/meters/ug_peak_meter.h"
#include "dsp/meters/ug_scope.h"
#include "dsp/meters/ug_volt_meter.h"

namespace tl::bench {
namespace {

// What a display does between blocks: take whatever was published.
void Take(ug_base* m) {
    static ug_scope::Capture capture;
    static ug_freq_anal::Spectrum spectrum;
    static std::string line;
    float v;
    if (auto* s = dynamic_cast<ug_scope*>(m)) s->feed().Take(capture);
    if (auto* a = dynamic_cast<ug_freq_anal*>(m)) a->feed().Take(spectrum);
    if (auto* l = dynamic_cast<ug_led*>(m)) l->feed().Take(v);
    if (auto* p = dynamic_cast<ug_peak_meter*>(m)) p->feed().Take(v);
    if (auto* vm = dynamic_cast<ug_volt_meter*>(m)) vm->feed().Take(v);
    if (auto* mon = dynamic_cast<ug_monitor*>(m))
        while (mon->log().Take(line)) {
        }
}

// The timed loop: one host block, then the display's takes.
void MeterWithDisplay(benchmark::State& state, const char* type, std::vector<std::pair<int32_t, const char*>> settings) {
    BenchGraph g;
    ug_base* m = g.Add(type, 0);
    BenchGraph::Wire(g.AddStream(-0.5, 0.5), 0, m, 0);
    for (auto& [plug, text] : settings) BenchGraph::Set(m, plug, text);
    g.Start();
    g.Measure(state, [m] { Take(m); });
}

BENCHMARK_CAPTURE(MeterWithDisplay, scope, "Scope", {});
BENCHMARK_CAPTURE(MeterWithDisplay, freq_analyser, "Freq Analyser", {});
BENCHMARK_CAPTURE(MeterWithDisplay, led, "LED Indicator", {});
BENCHMARK_CAPTURE(MeterWithDisplay, peak_meter, "Peak Meter", {});
BENCHMARK_CAPTURE(MeterWithDisplay, volt_meter_ac_rms, "Volt Meter", {{1, "1"}});
BENCHMARK_CAPTURE(MeterWithDisplay, monitor_denormal_count, "Monitor", {{5, "3"}});

void Fft1024(benchmark::State& state) {
    const dsp::RealFft fft(1024);
    std::vector<float> x(1024), work(1024);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (float& v : x) v = u(random);
    for (auto _ : state) {
        work = x;
        fft.Forward(work.data());
        benchmark::DoNotOptimize(work.data());
    }
    state.counters["per_sample"] =
        benchmark::Counter(double(state.iterations()) * 1024, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(Fft1024);

}  // namespace
}  // namespace tl::bench
