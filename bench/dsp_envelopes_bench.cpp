// Envelope costs per envelope-sample for each way a segment can run (a
// precomputed ramp, a ramp scaled by a streaming "Overall Level", a segment
// chasing a streaming rate, a hold watching a streaming gate) and what
// settled envelopes cost once they sleep. Counters print seconds per unit
// ("n" = ns).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "dsp/envelopes/ug_adsr.h"
#include "engine/tl_audio_master.h"
#include "engine/ug_base.h"
#include "engine/ug_container.h"
#include "registry/module_registry.h"
#include "shell/module_library.h"
#include "engine/module_factory.h"

namespace tl {
namespace {

// A constant value delivered as a stream (ST_RUN), so receivers take their
// per-sample paths.
class Stream : public ug_base {
public:
    explicit Stream(float value = 0.0f) : value_(value) {}
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<Stream>(); }
    std::string_view ClassName() const override { return "Stream"; }
    void ListInterface(InterfaceList& list) override { list.Add(0, AudioPlug(&out_, DR_OUT, "Out", "0")); }
    void Open() override {
        ug_base::Open();
        SetRoutine(&Stream::Write);
        SendStatus(GetPlug(0), clock, ST_RUN);
    }

private:
    void Write(int32_t offset, int32_t count) {
        for (int32_t k = 0; k < count; ++k) out_[offset + k] = value_;
    }
    float value_;
    float* out_ = nullptr;
};

enum class Path { kPrecomputedRamp, kStreamingOverall, kStreamingRate, kHoldWatchingGate, kSettled };

bool Holds(Path path) { return path == Path::kHoldWatchingGate || path == Path::kSettled; }

class EnvelopeBank {
public:
    EnvelopeBank(int32_t count, Path path)
        : registry_(CreateModuleRegistry("", "")),
          master_(std::make_unique<TlAudioMaster>(nullptr, *registry_)) {
        master_->ChooseBlockSize(64);
        master_->SetSampleRate(44100.0f);
        root_ = std::make_unique<ug_container>();
        root_->master = master_.get();
        root_->CreatePlugs();
        root_->SetupSampleBlocks();
        ug_base* gate = Adopt(std::make_unique<Stream>(1.0f), 100);
        ug_base* overall = Adopt(std::make_unique<Stream>(0.8f), 100);
        ug_base* rate = Adopt(std::make_unique<Stream>(2.0f), 100);
        for (int32_t i = 0; i < count; ++i) {
            ug_base* env = Adopt(CreateModuleByName(*registry_, "ADSR"), 10);
            // An attack of 20 V lasts hours: the segment never ends here.
            if (path == Path::kStreamingRate)
                env->Connect(rate->GetPlug(0), env->GetPlug(ug_adsr::kAttack));
            else
                env->SetPlugValueFromText(env->GetPlug(ug_adsr::kAttack), Holds(path) ? "0" : "20");
            env->SetPlugValueFromText(env->GetPlug(ug_adsr::kDecay), "0");
            env->SetPlugValueFromText(env->GetPlug(ug_adsr::kSustain), "7");
            env->SetPlugValueFromText(env->GetPlug(ug_adsr::kRelease), "4");
            if (path == Path::kStreamingOverall)
                env->Connect(overall->GetPlug(0), env->GetPlug(ug_adsr::kOverallLevel));
            else
                env->SetPlugValueFromText(env->GetPlug(ug_adsr::kOverallLevel), "8");
            if (path == Path::kHoldWatchingGate)
                env->Connect(gate->GetPlug(0), env->GetPlug(ug_adsr::kGate));
            else
                env->SetPlugValueFromText(env->GetPlug(ug_adsr::kGate), "10");
        }
        master_->Start(root_.get());
        master_->SetRunning(true);
        for (int i = 0; i < 32; ++i) master_->ProcessBlock(64);  // past the attack where it is short
    }
    ~EnvelopeBank() { root_.reset(); }
    void Block() { master_->ProcessBlock(64); }

private:
    ug_base* Adopt(std::unique_ptr<ug_base> m, int32_t sort) {
        m->master = master_.get();
        if (m->plugs.empty()) m->CreatePlugs();
        m->SetupSampleBlocks();
        m->sort_order = sort;
        return root_->AddModule(std::move(m));
    }
    std::unique_ptr<ModuleRegistry> registry_;
    std::unique_ptr<TlAudioMaster> master_;
    std::unique_ptr<ug_container> root_;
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
