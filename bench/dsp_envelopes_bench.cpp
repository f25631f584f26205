// Envelope costs per envelope-sample for each way a segment can run (a
// precomputed ramp, a ramp scaled by a streaming "Overall Level", a segment
// chasing a streaming rate, a hold watching a streaming gate) and what
// settled envelopes cost once they sleep. Counters print seconds per unit
// ("n" = ns).
#include <benchmark/benchmark.h>

#include "dsp/envelopes/ug_adsr.h"
#include "tests/support/engine_rig.h"

namespace tl {
namespace {

using test::EngineRig;
using test::FixedStream;

// A constant value delivered as a stream (ST_RUN), so receivers take their
// per-sample paths.
ug_base* ConstantStream(EngineRig& rig, float value) {
    auto* s = rig.Make<FixedStream>(100);
    s->wave = [value](int32_t) { return value; };
    return s;
}

enum class Path { kPrecomputedRamp, kStreamingOverall, kStreamingRate, kHoldWatchingGate, kSettled };

bool Holds(Path path) { return path == Path::kHoldWatchingGate || path == Path::kSettled; }

class EnvelopeBank {
public:
    EnvelopeBank(int32_t count, Path path) {
        ug_base* gate = ConstantStream(rig_, 1.0f);
        ug_base* overall = ConstantStream(rig_, 0.8f);
        ug_base* rate = ConstantStream(rig_, 2.0f);
        for (int32_t i = 0; i < count; ++i) {
            ug_base* env = rig_.Add("ADSR", 10);
            // An attack of 20 V lasts hours: the segment never ends here.
            if (path == Path::kStreamingRate)
                EngineRig::Wire(rate, 0, env, ug_adsr::kAttack);
            else
                EngineRig::Set(env, ug_adsr::kAttack, Holds(path) ? "0" : "20");
            EngineRig::Set(env, ug_adsr::kDecay, "0");
            EngineRig::Set(env, ug_adsr::kSustain, "7");
            EngineRig::Set(env, ug_adsr::kRelease, "4");
            if (path == Path::kStreamingOverall)
                EngineRig::Wire(overall, 0, env, ug_adsr::kOverallLevel);
            else
                EngineRig::Set(env, ug_adsr::kOverallLevel, "8");
            if (path == Path::kHoldWatchingGate)
                EngineRig::Wire(gate, 0, env, ug_adsr::kGate);
            else
                EngineRig::Set(env, ug_adsr::kGate, "10");
        }
        rig_.Start();
        rig_.Run(32 * 64);  // past the attack where it is short
    }
    void Block() { rig_.master().ProcessBlock(64); }

private:
    EngineRig rig_;
};

void RunPath(benchmark::State& state, Path path) {
    const int32_t count = int32_t(state.range(0));
    EnvelopeBank bank(count, path);
    for (auto _ : state) bank.Block();
    state.counters["per_envelope_sample"] = benchmark::Counter(
        double(count) * 64, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PrecomputedRamp(benchmark::State& state) { RunPath(state, Path::kPrecomputedRamp); }
void BM_RampStreamingOverall(benchmark::State& state) { RunPath(state, Path::kStreamingOverall); }
void BM_ChaseStreamingRate(benchmark::State& state) { RunPath(state, Path::kStreamingRate); }
void BM_HoldWatchingStreamingGate(benchmark::State& state) { RunPath(state, Path::kHoldWatchingGate); }
BENCHMARK(BM_PrecomputedRamp)->Arg(1)->Arg(16)->Arg(128);
BENCHMARK(BM_RampStreamingOverall)->Arg(1)->Arg(16)->Arg(128);
BENCHMARK(BM_ChaseStreamingRate)->Arg(1)->Arg(16)->Arg(128);
BENCHMARK(BM_HoldWatchingStreamingGate)->Arg(1)->Arg(16)->Arg(128);

// Envelopes holding a level with a constant gate have left the run list: a
// block costs nothing per envelope, whatever their number.
void BM_SettledEnvelopes(benchmark::State& state) {
    const int32_t count = int32_t(state.range(0));
    EnvelopeBank bank(count, Path::kSettled);
    for (auto _ : state) bank.Block();
    state.counters["per_envelope_block"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SettledEnvelopes)->Arg(1)->Arg(200);

}  // namespace
}  // namespace tl
