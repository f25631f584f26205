// Small modules and a rig for building engine graphs by hand in tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/midi_buffer.h"
#include "engine/tl_audio_master.h"
#include "engine/ug_base.h"
#include "engine/ug_container.h"
#include "registry/module_registry.h"
#include "shell/module_library.h"

namespace tl::test {

// An audio source whose output is either a constant (static-output pattern:
// one block of writes, then idle) or a ramp of the sample clock (ST_RUN).
class TestSource : public ug_base {
public:
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<TestSource>(); }
    std::string_view ClassName() const override { return "TestSource"; }
    // The output is plug 0, the index that the status calls below rely on.
    void ListInterface(InterfaceList& list) override { list.Add(0, AudioPlug(&out, DR_OUT, "Out", "0")); }
    void Open() override {
        ug_base::Open();
        SetRoutine(&TestSource::IdleRoutine);
    }
    // Audio thread (from an event): constant value from time on.
    void SetConstant(SampleTime time, float v) {
        level = v;
        // A full block is written so that every position in the buffer holds the level before the
        // routine goes idle. With blocks of 64 and a change at sample 10, 54 samples are written
        // first, leaving 10, so the routine runs once more in the next block.
        static_countdown = BlockSize();
        SetRoutine(&TestSource::StaticRoutine);
        SendStatus(GetPlug(0), time, ST_ONE_OFF);
    }
    void SetRamp(SampleTime time) {
        SetRoutine(&TestSource::RampRoutine);
        // ST_RUN tells the receivers that the signal keeps changing, where a constant is announced
        // with ST_ONE_OFF.
        SendStatus(GetPlug(0), time, ST_RUN);
    }
    void HandleEvent(ug_event* e) override {
        if (e->kind == kSetConstant) {
            // The parameter is an integer field that carries the bits of a float. Copying the
            // bytes keeps the value exact, while a conversion would turn 0.5 into 0.
            float v;
            std::memcpy(&v, &e->param1, sizeof v);
            SetConstant(e->time, v);
        } else if (e->kind == kSetRamp) {
            SetRamp(e->time);
        } else {
            ug_base::HandleEvent(e);
        }
    }
    // Packs the level the way HandleEvent unpacks it. Going through an event makes the change take
    // effect at its own sample.
    void QueueConstant(SampleTime time, float v) {
        int32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        AddEventWaking(NewEvent(time, kSetConstant, bits));
    }
    void QueueRamp(SampleTime time) { AddEventWaking(NewEvent(time, kSetRamp)); }

    static constexpr int32_t kSetConstant = 100;
    static constexpr int32_t kSetRamp = 101;
    float* out = nullptr;
    float level = 0;
    int32_t blocks_written = 0;

private:
    // May be called several times in one block when events split it, so it counts samples and not
    // calls.
    void StaticRoutine(int32_t offset, int32_t count) {
        for (int32_t i = 0; i < count; ++i) out[offset + i] = level;
        static_countdown -= count;
        if (static_countdown <= 0) SetRoutine(&TestSource::IdleRoutine);
    }
    void RampRoutine(int32_t offset, int32_t count) {
        // Based on the module clock, so the ramp carries on unbroken across slices and blocks.
        // Sample 500000 gives 0.5.
        for (int32_t i = 0; i < count; ++i) out[offset + i] = float(clock + SampleTime(i)) * 1e-6f;
    }
};

// Records every routine call and every event, into storage reserved up front
// so that recording never allocates on the audio thread.
class Recorder : public ug_base {
public:
    // One routine call: the clock on entry, the start of the internal block, the position in the
    // buffer and the number of samples.
    struct Call {
        SampleTime clock;
        SampleTime block_start;
        int32_t offset;
        int32_t count;
    };
    // The two times differ for a late event: one stamped 10 but handled in a block that starts at
    // 64 has time 10 and clock 64.
    struct Handled {
        SampleTime time;   // the event's time
        SampleTime clock;  // the module clock when it was handled
        int32_t kind;
        int32_t param1;
        int32_t param2;
    };

    // Room for 65536 entries each. The code that fills these checks the capacity first, so a
    // longer run stops recording and does not reallocate.
    Recorder() {
        calls.reserve(1 << 16);
        handled.reserve(1 << 16);
        samples.reserve(1 << 16);
    }
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<Recorder>(); }
    std::string_view ClassName() const override { return "Recorder"; }
    // Tests address plugs by these numbers: plug 2, for example, is the audio output.
    void ListInterface(InterfaceList& list) override {
        list.Add(0, AudioPlug(&in, DR_IN, "In", "0"));
        list.Add(1, ValuePlug(&midi_in, DR_IN, DT_MIDI, "MIDI In", ""));
        list.Add(2, AudioPlug(&out, DR_OUT, "Out", "0"));
        list.Add(3, ValuePlug(&enum_in, DR_IN, DT_ENUM, "Enum", "0"));
        list.Add(4, ValuePlug(&text_in, DR_IN, DT_TEXT, "Text", ""));
        list.Add(5, ValuePlug(&float_in, DR_IN, DT_FLOAT, "Float", "0"));
    }
    void Open() override {
        ug_base::Open();
        SetRoutine(&Recorder::RecordRoutine);
    }
    void Process(int32_t count) override {
        // MIDI is taken over before the base class runs the slice, so that messages due in these
        // samples are not a slice late.
        TransferMidi(midi_in, midi_channel, 7);
        ug_base::Process(count);
    }
    void HandleEvent(ug_event* e) override {
        // Recorded before the base class acts on the event, so the entry shows the clock at
        // delivery.
        if (handled.size() < handled.capacity()) handled.push_back({e->time, clock, e->kind, e->param1, e->param2});
        ug_base::HandleEvent(e);
    }
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override {
        if (statuses.size() < 64) statuses.push_back(status);
    }
    // Staying awake is what lets tests add up the calls and expect every sample to be covered.
    bool CanSleep() const override { return false; }

    float* in = nullptr;
    float* out = nullptr;
    midi_input midi_in;
    int32_t midi_channel = -1;
    int16_t enum_in = 0;
    std::string text_in;
    float float_in = 0;
    std::vector<Call> calls;
    std::vector<Handled> handled;
    std::vector<float> samples;  // every input sample seen, in order
    std::vector<int32_t> statuses;

private:
    void RecordRoutine(int32_t offset, int32_t count) {
        if (calls.size() < calls.capacity()) calls.push_back({clock, BlockStart(), offset, count});
        for (int32_t i = 0; i < count; ++i) {
            if (samples.size() < samples.capacity()) samples.push_back(in[offset + i]);
            // The output is the sample time itself, so a misplaced write shows as a wrong number.
            // A float holds whole numbers exactly up to 16777216.
            out[offset + i] = float(clock + SampleTime(i));
        }
    }
};

// Writes MIDI events to its output when told to, at their own times.
class MidiSource : public ug_base {
public:
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<MidiSource>(); }
    std::string_view ClassName() const override { return "MidiSource"; }
    void ListInterface(InterfaceList& list) override { list.Add(0, ValuePlug(&out, DR_OUT, DT_MIDI, "MIDI Out", "")); }
    void Open() override {
        ug_base::Open();
        SetRoutine(&MidiSource::IdleRoutine);
    }
    // Audio thread or before the block: write and wake the readers.
    bool Emit(SampleTime time, uint32_t data) {
        // Readers are woken even if the write fails, and the result tells the caller whether the
        // event was taken.
        bool ok = out->Write(time, data);
        WakeReceivers(GetPlug(0));
        return ok;
    }
    UMidiBuffer* out = nullptr;
};

// A registry, an engine and a root container that owns the modules.
struct Rig {
    explicit Rig(int32_t host_block = 64, size_t pool = TlAudioMaster::kDefaultEventPool)
        : registry(CreateModuleRegistry("", "")),
          master(std::make_unique<TlAudioMaster>(nullptr, *registry, pool)) {
        // The block size has to be chosen before any sample buffers are set up, since those are
        // sized from it.
        master->ChooseBlockSize(host_block);
        master->SetSampleRate(44100.0f);
        root = std::make_unique<ug_container>();
        root->master = master.get();
        // The run list is in descending order, so this high value places the root ahead of the
        // test modules.
        root->sort_order = 1000000;
        root->CreatePlugs();
        root->SetupSampleBlocks();
    }
    ~Rig() {
        root.reset();  // modules before the master
    }
    template <class T>
    T* Add(int32_t sort_order) {
        // The master must be set before the plugs and buffers are made. The root then takes
        // ownership, so the returned pointer is valid only as long as the rig's root.
        auto m = std::make_unique<T>();
        m->master = master.get();
        m->sort_order = sort_order;
        m->CreatePlugs();
        m->SetupSampleBlocks();
        return static_cast<T*>(root->AddModule(std::move(m)));
    }
    // Call after adding modules. Until the master is set running, notifications are delivered at
    // once and not queued.
    void Start() {
        master->Start(root.get());
        master->SetRunning(true);
    }
    bool InRunList(const ug_base* m) const {
        for (ug_base* r = master->RunListHead(); r; r = r->next)
            if (r == m) return true;
        return false;
    }

    // The order of these members matters: the master is built with a reference to the registry, so
    // the registry must be constructed first and destroyed last.
    std::unique_ptr<ModuleRegistry> registry;
    std::unique_ptr<TlAudioMaster> master;
    std::unique_ptr<ug_container> root;
};

}  // namespace tl::test
