// A saw oscillator into a state-variable low-pass: the engine graph against
// the same arithmetic fused by hand into one loop. Prints the ratio of the
// two times per sample (the goal is at most 1.25).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "dsp/filters/state_variable.h"
#include "dsp/oscillators/wavetable_set.h"
#include "dsp/tables/named_tables.h"
#include "dsp/tables/pitch.h"
#include "tests/support/engine_rig.h"

namespace tl::bench {
namespace {

using test::EngineRig;

constexpr int32_t kHostBlock = 128;
constexpr float kRate = 44100.0f;
constexpr float kPitch = 0.4f;      // 4 V: 220 Hz
constexpr float kCutoff = 0.6f;     // 6 V
constexpr float kResonance = 0.5f;  // 5 V

// "per_sample": the time per sample (printed with its unit prefix: 2.5n is
// 2.5 ns).
void CountSamples(benchmark::State& state) {
    state.counters["per_sample"] =
        benchmark::Counter(kHostBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void EngineVoice(benchmark::State& state) {
    EngineRig rig(kHostBlock);
    ug_base* osc = rig.Add("Oscillator", 10);
    ug_base* filter = rig.Add("SV Filter", 0);
    EngineRig::Set(osc, 0, "4");
    EngineRig::Set(osc, 2, "1");
    EngineRig::Set(filter, 1, "6");
    EngineRig::Set(filter, 2, "5");
    // Nothing reads the low-pass output: the filter computes it anyway (its
    // low-pass-only routine), and a reader would only add engine overhead
    // that the fused loop has no counterpart for.
    EngineRig::Wire(osc, 3, filter, 0);
    rig.Start();
    rig.Run(4096, kHostBlock);  // settled
    for (auto _ : state) {
        rig.master().ProcessBlock(kHostBlock);
        benchmark::ClobberMemory();
    }
    CountSamples(state);
}

// The same per-sample work with no engine, no buffers between the two and no
// routine pointers: table read, phase step, filter step.
void HandFusedVoice(benchmark::State& state) {
    const auto& sets = dsp::SharedOscillatorWavetables();
    const uint32_t inc = dsp::pitch_to_increment(kPitch, dsp::FreqScale::kVoltPerOctave, dsp::OscPitchLookup(kRate), kRate);
    const auto& tables = sets.smooth_saw.tables;
    size_t n = tables.size() - 1;
    while (n > 0 && inc < tables[n]->min_increment) --n;
    const float* t = tables[n]->data.data();
    constexpr int32_t shift = 32 - 12;  // 4096 points per cycle
    static_assert(dsp::kOscillatorTablePoints == 4096);

    dsp::StateVariableTables sv{&dsp::StateVariableCutoffTable(kRate), &dsp::StateVariableResonanceLimitTable()};
    float q, f_limit;
    dsp::StateVariableResonance(kResonance, sv, &q, &f_limit);
    const float f = dsp::StateVariableFrequency(kCutoff, dsp::FreqScale::kVoltPerOctave, f_limit, sv, kRate);

    alignas(16) float out[kHostBlock];
    uint32_t phase = 0;
    float low = 0.0f, band = 0.0f;
    for (auto _ : state) {
        for (int32_t k = 0; k < kHostBlock; ++k) {
            const uint32_t i = phase >> shift;
            const float frac = float(phase & ((1u << shift) - 1u)) * (1.0f / float(1u << shift));
            const float x = t[i] + (t[i + 1] - t[i]) * frac;
            phase += inc;
            low = low + f * band + 1e-18f - 1e-18f;
            const float high = x - q * band - low;
            band = band + f * high + 1e-18f - 1e-18f;
            out[k] = low;
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    CountSamples(state);
}

BENCHMARK(EngineVoice)->MinTime(1.0);
BENCHMARK(HandFusedVoice)->MinTime(1.0);

// Console output plus the two CPU times per sample, for the ratio (CPU time,
// because the machine may be busy with other work).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration)
                per_sample[r.benchmark_name()] = r.GetAdjustedCPUTime() / kHostBlock;
    }
    std::map<std::string, double> per_sample;  // in the reporter's time unit (ns)
};

}  // namespace
}  // namespace tl::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    tl::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.per_sample;
    auto engine = t.find("EngineVoice/min_time:1.000"), fused = t.find("HandFusedVoice/min_time:1.000");
    if (engine != t.end() && fused != t.end()) {
        std::printf("saw -> SV low-pass: engine %.3f ns/sample, hand-fused %.3f ns/sample, ratio %.3f (goal <= 1.25)\n",
                    engine->second, fused->second, engine->second / fused->second);
    }
    benchmark::Shutdown();
    return 0;
}
