// Engine graphs for the module benchmarks: the suites' engine rig at a host
// block of 128, fed by sources whose buffers are filled once, so that only
// the modules under test cost time per sample.
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "tests/support/engine_rig.h"

namespace tl::bench {

class BenchGraph {
public:
    static constexpr int32_t kHostBlock = 128;

    BenchGraph() : rig_(kHostBlock) {}

    ug_base* Add(const std::string& type, int32_t sort) { return rig_.Add(type, sort); }
    // A streaming sine between lo and hi with the given period in samples.
    ug_base* AddStream(double lo, double hi, double period = 37.3) {
        auto* s = rig_.Make<test::FixedStream>(test::EngineRig::kSourceSort);
        s->wave = [=](int32_t i) { return float(lo + (hi - lo) * 0.5 * (1.0 + std::sin(6.283185307179586 * i / period))); };
        return s;
    }
    // Reads an output so that its module computes it; nothing is kept.
    void Listen(ug_base* m, int32_t out_plug) { rig_.Listen(m, out_plug)->keep = false; }
    static void Wire(ug_base* from, int32_t out_plug, ug_base* to, int32_t in_plug) {
        test::EngineRig::Wire(from, out_plug, to, in_plug);
    }
    static void Set(ug_base* m, int32_t plug, const std::string& text) { test::EngineRig::Set(m, plug, text); }

    // Starts the engine and runs `warmup_samples`, long enough for static
    // modules to settle and sleep.
    void Start(size_t warmup_samples = 4096) {
        rig_.Start();
        rig_.Run(warmup_samples, kHostBlock);
    }
    // The timed loop: one host block per iteration, then `after_block` (what
    // a panel would take between blocks). "per_sample" is the time per
    // sample (printed with its unit prefix: 2.5n is 2.5 ns).
    template <class AfterBlock = void (*)()>
    void Measure(benchmark::State& state, AfterBlock after_block = [] {}) {
        for (auto _ : state) {
            rig_.master().ProcessBlock(kHostBlock);
            after_block();
            benchmark::ClobberMemory();
        }
        state.counters["per_sample"] = benchmark::Counter(
            kHostBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }

    test::EngineRig& rig() { return rig_; }

private:
    test::EngineRig rig_;
};

}  // namespace tl::bench
