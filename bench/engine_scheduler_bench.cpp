// Scheduler costs: per module per sample for chains of trivial modules at
// several host block sizes, MIDI event throughput, and what a sleeping module
// costs once it has gone idle. Counters print seconds per unit ("n" = ns).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/ug_adder.h"
#include "engine/tl_audio_master.h"
#include "engine/ug_base.h"
#include "engine/ug_container.h"
#include "registry/module_registry.h"
#include "shell/module_library.h"

namespace tl {
namespace {

// Copies its input to its output every sample (or writes a ramp when it has
// no input), so every module of a chain streams.
class PassThrough : public ug_base {
public:
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<PassThrough>(); }
    std::string_view ClassName() const override { return "PassThrough"; }
    void ListInterface(InterfaceList& list) override {
        list.Add(0, AudioPlug(&in_, DR_IN, "In", "0"));
        list.Add(1, AudioPlug(&out_, DR_OUT, "Out", "0"));
    }
    void Open() override {
        ug_base::Open();
        SetRoutine(&PassThrough::Copy);
        SendStatus(GetPlug(1), clock, ST_RUN);
    }

private:
    void Copy(int32_t offset, int32_t count) {
        // The small addend makes each module do real arithmetic on every sample, and a chain of 10
        // ends about 1e-5 above its first input.
        for (int32_t i = 0; i < count; ++i) out_[offset + i] = in_[offset + i] + 1e-6f;
    }
    float* in_ = nullptr;
    float* out_ = nullptr;
};

// Writes a constant for one block, then sleeps.
class Constant : public ug_base {
public:
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<Constant>(); }
    std::string_view ClassName() const override { return "Constant"; }
    void ListInterface(InterfaceList& list) override { list.Add(0, AudioPlug(&out_, DR_OUT, "Out", "0")); }
    void Open() override {
        ug_base::Open();
        // One block's worth of samples to write before idling. The countdown is in samples because
        // Write may get the block in pieces: for a block of 512 handled as 200 and 312 it goes
        // 512, 312, 0, and the second call switches to the idle routine.
        static_countdown = BlockSize();
        SetRoutine(&Constant::Write);
    }

private:
    void Write(int32_t offset, int32_t count) {
        for (int32_t i = 0; i < count; ++i) out_[offset + i] = 0.5f;
        static_countdown -= count;
        if (static_countdown <= 0) SetRoutine(&Constant::IdleRoutine);
    }
    float* out_ = nullptr;
};

// Does no work of its own: the benchmark writes events straight into the public buffer before each
// block and then wakes the receivers, so the module can stay on the idle routine.
class MidiWriter : public ug_base {
public:
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<MidiWriter>(); }
    std::string_view ClassName() const override { return "MidiWriter"; }
    void ListInterface(InterfaceList& list) override { list.Add(0, ValuePlug(&out, DR_OUT, DT_MIDI, "MIDI Out", "")); }
    void Open() override {
        ug_base::Open();
        SetRoutine(&MidiWriter::IdleRoutine);
    }
    UMidiBuffer* out = nullptr;
};

class MidiCounter : public ug_base {
public:
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<MidiCounter>(); }
    std::string_view ClassName() const override { return "MidiCounter"; }
    void ListInterface(InterfaceList& list) override { list.Add(0, ValuePlug(&in_, DR_IN, DT_MIDI, "MIDI In", "")); }
    void Open() override {
        ug_base::Open();
        SetRoutine(&MidiCounter::IdleRoutine);
    }
    void Process(int32_t count) override {
        // Turns the waiting MIDI input into events of this module before the base class runs the
        // block, so that they reach HandleEvent within it.
        TransferMidi(in_, -1, 0);
        ug_base::Process(count);
    }
    void HandleEvent(ug_event* e) override {
        // Other kinds of event are passed on uncounted, so the total can be compared with the
        // number of MIDI events written.
        if (e->kind == UET_MIDI) ++received;
        ug_base::HandleEvent(e);
    }
    uint64_t received = 0;

private:
    midi_input in_;
};

// Owns a bare engine. Members are built in declaration order, so the registry exists when the
// master takes a reference to it. Add every module and connection first, then call Start, then
// process blocks.
struct Engine {
    explicit Engine(int32_t host_block)
        : registry(CreateModuleRegistry("", "")), master(std::make_unique<TlAudioMaster>(nullptr, *registry)) {
        master->ChooseBlockSize(host_block);
        root = std::make_unique<ug_container>();
        root->master = master.get();
    }
    // The root goes first because it and its modules hold raw pointers to the master.
    ~Engine() { root.reset(); }
    template <class T>
    T* Add(int32_t order) {
        // The module gets its master and sort order before its plugs and buffers are set up. The
        // root then takes ownership, so the returned pointer is only good while this Engine lives.
        auto m = std::make_unique<T>();
        m->master = master.get();
        m->sort_order = order;
        m->CreatePlugs();
        m->SetupSampleBlocks();
        return static_cast<T*>(root->AddModule(std::move(m)));
    }
    void Start() {
        master->Start(root.get());
        master->SetRunning(true);
    }
    std::unique_ptr<ModuleRegistry> registry;
    std::unique_ptr<TlAudioMaster> master;
    std::unique_ptr<ug_container> root;
};

void BM_SchedulerChain(benchmark::State& state) {
    const int32_t modules = int32_t(state.range(0));
    const int32_t host_block = int32_t(state.range(1));
    Engine engine(host_block);
    ug_base* previous = nullptr;
    for (int32_t i = 0; i < modules; ++i) {
        // Orders fall along the chain, as from sources to sinks elsewhere here: three modules get
        // 12, 8 and 4. The first has no predecessor and keeps its input's default.
        PassThrough* m = engine.Add<PassThrough>((modules - i) * 4);
        if (previous) m->Connect(previous->GetPlug(1), m->GetPlug(0));
        previous = m;
    }
    engine.Start();
    for (auto _ : state) engine.master->ProcessBlock(host_block);
    // Seconds per module and sample: 10 modules at a block of 64 make 640 units, so an iteration
    // of 1.28 us shows as 2n.
    state.counters["per_module_sample"] = benchmark::Counter(
        double(modules) * host_block, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SchedulerChain)->ArgsProduct({{1, 10, 100, 1000}, {16, 64, 441, 512, 4096}});

void BM_MidiEvents400PerBlock(benchmark::State& state) {
    Engine engine(512);
    MidiWriter* a = engine.Add<MidiWriter>(20);
    MidiWriter* b = engine.Add<MidiWriter>(20);
    MidiCounter* sink = engine.Add<MidiCounter>(0);
    sink->Connect(a->GetPlug(0), sink->GetPlug(0));
    sink->Connect(b->GetPlug(0), sink->GetPlug(0));  // through a MIDI adder
    // Gives modules that still have a negative order, such as the adder, a place between the
    // writers at 20 and the counter at 0. This has to happen before the start.
    for (auto& m : engine.root->voices[0]->modules)
        if (m->sort_order < 0) m->sort_order = 10;
    engine.Start();
    for (auto _ : state) {
        SampleTime now = engine.master->SampleClock();
        for (uint32_t k = 0; k < 200; ++k) {
            // The writers interleave: one takes even offsets 0 to 398, the other odd offsets 1 to
            // 399, so time stamps never collide and all fit in the 512-sample block. The note
            // number wraps at 128, so k = 130 gives note 2.
            a->out->Write(now + k * 2, 0x90 | (k & 0x7F) << 8);
            b->out->Write(now + k * 2 + 1, 0x80 | (k & 0x7F) << 8);
        }
        a->WakeReceivers(a->GetPlug(0));
        b->WakeReceivers(b->GetPlug(0));
        engine.master->ProcessBlock(512);
    }
    // Each iteration writes 200 events per writer, and all must have arrived by the end of their
    // own block, or the time per event would be meaningless.
    if (sink->received != 400 * uint64_t(state.iterations())) state.SkipWithError("events were lost");
    state.counters["per_event"] =
        benchmark::Counter(400, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MidiEvents400PerBlock);

// A constant source feeding N adders that have all gone to sleep after their
// first block: the block costs what the scheduler costs with nobody awake.
void BM_SleepingModules(benchmark::State& state) {
    const int32_t modules = int32_t(state.range(0));
    Engine engine(512);
    Constant* source = engine.Add<Constant>(100);
    for (int32_t i = 0; i < modules; ++i) {
        ug_adder* adder = engine.Add<ug_adder>(10);
        adder->Connect(source->GetPlug(0), adder->GetPlug(1));
    }
    engine.Start();
    // Untimed blocks that let the source write its one block and the adders settle.
    for (int i = 0; i < 4; ++i) engine.master->ProcessBlock(512);
    // An empty run list shows that nobody is awake; otherwise the figure would include modules
    // still processing.
    if (engine.master->RunListHead() != nullptr) state.SkipWithError("modules did not go to sleep");
    for (auto _ : state) engine.master->ProcessBlock(512);
    // Spreads the idle block's time over all the sleepers: with 1000 adders it is divided by
    // 512,000.
    state.counters["per_module_sample"] = benchmark::Counter(
        double(modules) * 512, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SleepingModules)->Arg(1)->Arg(100)->Arg(1000);

}  // namespace
}  // namespace tl
