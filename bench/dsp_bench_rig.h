// Engine graphs for the DSP benchmarks: one module under test fed by sources
// that cost nothing per sample (their buffers are filled once), run block by
// block as the host would.
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/tl_audio_master.h"
#include "engine/ug_base.h"
#include "engine/ug_container.h"
#include "registry/module_registry.h"
#include "shell/module_library.h"
#include "engine/module_factory.h"

namespace tl::bench {

// A streaming output whose buffer holds a fixed signal: sine values between
// lo and hi at the given period.
class FixedStream : public ug_base {
public:
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<FixedStream>(); }
    std::string_view ClassName() const override { return "FixedStream"; }
    void ListInterface(InterfaceList& list) override { list.Add(0, AudioPlug(&out_, DR_OUT, "Out", "0")); }
    void Open() override {
        ug_base::Open();
        const int32_t n = BlockSize();
        for (int32_t i = 0; i < n; ++i)
            out_[i] = float(lo + (hi - lo) * 0.5 * (1.0 + std::sin(6.283185307179586 * i / period)));
        SetRoutine(&FixedStream::Nothing);
        SendStatus(GetPlug(0), clock, ST_RUN);
    }
    double lo = -0.5, hi = 0.5, period = 37.3;

private:
    void Nothing(int32_t, int32_t) {}
    float* out_ = nullptr;
};

// Reads an output so that modules compute it.
class Sink : public ug_base {
public:
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<Sink>(); }
    std::string_view ClassName() const override { return "Sink"; }
    void ListInterface(InterfaceList& list) override { list.Add(0, AudioPlug(&in_, DR_IN, "In", "0")); }

private:
    float* in_ = nullptr;
};

class BenchGraph {
public:
    static constexpr int32_t kHostBlock = 128;

    BenchGraph()
        : registry_(CreateModuleRegistry("", "")),
          master_(std::make_unique<TlAudioMaster>(nullptr, *registry_)) {
        master_->ChooseBlockSize(kHostBlock);
        master_->SetSampleRate(44100.0f);
        root_ = std::make_unique<ug_container>();
        root_->master = master_.get();
        root_->CreatePlugs();
        root_->SetupSampleBlocks();
    }
    ~BenchGraph() {
        root_.reset();
        master_.reset();
    }

    ug_base* Add(const std::string& type, int32_t sort) { return Adopt(CreateModuleByName(*registry_, type), sort, false); }
    FixedStream* AddStream(double lo, double hi, double period = 37.3) {
        auto s = std::make_unique<FixedStream>();
        s->lo = lo, s->hi = hi, s->period = period;
        return static_cast<FixedStream*>(Adopt(std::move(s), 1000, true));
    }
    void Listen(ug_base* m, int32_t out_plug) { Wire(m, out_plug, Adopt(std::make_unique<Sink>(), -1000, true), 0); }
    static void Wire(ug_base* from, int32_t out_plug, ug_base* to, int32_t in_plug) {
        to->Connect(from->GetPlug(out_plug), to->GetPlug(in_plug));
    }
    static void Set(ug_base* m, int32_t plug, const std::string& text) { m->SetPlugValueFromText(m->GetPlug(plug), text); }

    // Starts the engine and runs `warmup_samples` (long enough for static
    // modules to settle and sleep).
    void Start(int64_t warmup_samples = 4096) {
        master_->Start(root_.get());
        master_->SetRunning(true);
        for (int64_t done = 0; done < warmup_samples; done += kHostBlock) master_->ProcessBlock(kHostBlock);
    }
    // The timed loop: one host block per iteration. "per_sample" is the time
    // per sample (printed with its unit prefix: 2.5n is 2.5 ns).
    void Measure(benchmark::State& state) {
        for (auto _ : state) {
            master_->ProcessBlock(kHostBlock);
            benchmark::ClobberMemory();
        }
        state.counters["per_sample"] = benchmark::Counter(double(state.iterations()) * kHostBlock,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

private:
    ug_base* Adopt(std::unique_ptr<ug_base> m, int32_t sort, bool make_plugs) {
        m->master = master_.get();
        if (make_plugs) m->CreatePlugs();
        m->SetupSampleBlocks();
        m->sort_order = sort;
        return root_->AddModule(std::move(m));
    }

    std::unique_ptr<ModuleRegistry> registry_;
    std::unique_ptr<TlAudioMaster> master_;
    std::unique_ptr<ug_container> root_;
};

}  // namespace tl::bench
