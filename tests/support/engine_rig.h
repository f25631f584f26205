// The one rig for engine and module tests: hand-built graphs of engine
// modules under a root container, with small test modules to feed and
// observe them. Benchmarks use it too.
//
//   EngineRig rig;                                   // 64-sample host blocks, 44.1 kHz
//   ug_base* vca = rig.Add("VCA");                   // a registered type, with its plugs
//   rig.Stream(vca, "Signal", samples);              // or Set(vca, "Volume", "8"), Gate(...)
//   Sink* out = rig.Listen(vca, "Output");
//   rig.Start();                                     // unwired inputs get their defaults
//   rig.Run(4096);                                   // out->samples holds what came out
//
// Everything a test module records goes into storage reserved before the
// engine starts, so recording never allocates on the audio thread (the
// allocation tests rely on it).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/midi_buffer.h"
#include "engine/module_factory.h"
#include "engine/polyphony/polyphony_analysis.h"
#include "engine/tl_audio_master.h"
#include "engine/ug_base.h"
#include "engine/ug_container.h"
#include "registry/module_registry.h"
#include "shell/module_library.h"

namespace tl::test {

// --- MIDI messages as the engine packs them (status in bits 0-7) -------------

inline uint32_t NoteOnMsg(int32_t note, int32_t velocity, int32_t channel = 0) {
    return uint32_t(0x90 | channel) | uint32_t(note) << 8 | uint32_t(velocity) << 16;
}
inline uint32_t NoteOffMsg(int32_t note, int32_t channel = 0, int32_t velocity = 64) {
    return uint32_t(0x80 | channel) | uint32_t(note) << 8 | uint32_t(velocity) << 16;
}
inline uint32_t ControllerMsg(int32_t number, int32_t value, int32_t channel = 0) {
    return uint32_t(0xB0 | channel) | uint32_t(number) << 8 | uint32_t(value) << 16;
}
inline uint32_t ProgramChangeMsg(int32_t program, int32_t channel = 0) {
    return uint32_t(0xC0 | channel) | uint32_t(program) << 8;
}

// --- Sources -------------------------------------------------------------------

// A constant output that jumps to new values at given samples (ST_ONE_OFF at
// each), writing one block per change and sleeping in between.
class StepSource : public ug_base {
public:
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<StepSource>(); }
    std::string_view ClassName() const override { return "StepSource"; }
    void ListInterface(InterfaceList& list) override { list.Add(0, AudioPlug(&out_, DR_OUT, "Out", "0")); }
    void Open() override {
        ug_base::Open();
        value_ = start_value;
        static_countdown = BlockSize();
        SetRoutine(&StepSource::Write);
        for (size_t i = 0; i < steps.size(); ++i) AddEventWaking(NewEvent(steps[i].first, kStep, int32_t(i)));
    }
    void HandleEvent(ug_event* e) override {
        if (e->kind != kStep) return ug_base::HandleEvent(e);
        value_ = steps[size_t(e->param1)].second;
        static_countdown = BlockSize();
        SetRoutine(&StepSource::Write);
        SendStatus(GetPlug(0), e->time, ST_ONE_OFF);
    }

    float start_value = 0.0f;
    std::vector<std::pair<SampleTime, float>> steps;  // (sample, value) in time order

private:
    static constexpr int32_t kStep = 100;
    void Write(int32_t offset, int32_t count) {
        for (int32_t k = 0; k < count; ++k) out_[offset + k] = value_;
        static_countdown -= count;
        if (static_countdown <= 0) SetRoutine(&StepSource::IdleRoutine);
    }
    float* out_ = nullptr;
    float value_ = 0.0f;
};

// Streams `samples` from the start (ST_RUN), then holds `hold` (the last
// sample when unset): one ST_ONE_OFF, and from then on a constant output.
// With no samples it is a constant source of `hold`.
class StreamSource : public ug_base {
public:
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<StreamSource>(); }
    std::string_view ClassName() const override { return "StreamSource"; }
    void ListInterface(InterfaceList& list) override { list.Add(0, AudioPlug(&out_, DR_OUT, "Out", "0")); }
    void Open() override {
        ug_base::Open();
        SetRoutine(&StreamSource::Play);
        if (!samples.empty()) SendStatus(GetPlug(0), clock, ST_RUN);
    }

    std::vector<float> samples;
    std::optional<float> hold;

private:
    void Play(int32_t offset, int32_t count) {
        const float after = hold ? *hold : (samples.empty() ? 0.0f : samples.back());
        for (int32_t k = 0; k < count; ++k) {
            if (pos_ < samples.size()) {
                out_[offset + k] = samples[pos_++];
                continue;
            }
            if (!held_) {
                held_ = true;
                SendStatus(GetPlug(0), clock + SampleTime(k), ST_ONE_OFF);
            }
            out_[offset + k] = after;
        }
    }
    float* out_ = nullptr;
    size_t pos_ = 0;
    bool held_ = false;
};

// An audio source driven by events: a constant (one block of writes, then
// idle) or a ramp of the sample clock (ST_RUN).
class TestSource : public ug_base {
public:
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<TestSource>(); }
    std::string_view ClassName() const override { return "TestSource"; }
    void ListInterface(InterfaceList& list) override { list.Add(0, AudioPlug(&out, DR_OUT, "Out", "0")); }
    void Open() override {
        ug_base::Open();
        SetRoutine(&TestSource::IdleRoutine);
    }
    // Audio thread (from an event): constant value from time on.
    void SetConstant(SampleTime time, float v) {
        level = v;
        static_countdown = BlockSize();
        SetRoutine(&TestSource::StaticRoutine);
        SendStatus(GetPlug(0), time, ST_ONE_OFF);
    }
    void SetRamp(SampleTime time) {
        SetRoutine(&TestSource::RampRoutine);
        SendStatus(GetPlug(0), time, ST_RUN);
    }
    void HandleEvent(ug_event* e) override {
        if (e->kind == kSetConstant) {
            float v;
            std::memcpy(&v, &e->param1, sizeof v);
            SetConstant(e->time, v);
        } else if (e->kind == kSetRamp) {
            SetRamp(e->time);
        } else {
            ug_base::HandleEvent(e);
        }
    }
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

private:
    void StaticRoutine(int32_t offset, int32_t count) {
        for (int32_t i = 0; i < count; ++i) out[offset + i] = level;
        static_countdown -= count;
        if (static_countdown <= 0) SetRoutine(&TestSource::IdleRoutine);
    }
    void RampRoutine(int32_t offset, int32_t count) {
        for (int32_t i = 0; i < count; ++i) out[offset + i] = float(clock + SampleTime(i)) * 1e-6f;
    }
};

// Streams (ST_RUN, for ever) one block written at Open, `wave(i)` at sample
// i of every block: a streaming input that costs nothing per sample, for
// benchmarks that time only the module it feeds.
class FixedStream : public ug_base {
public:
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<FixedStream>(); }
    std::string_view ClassName() const override { return "FixedStream"; }
    void ListInterface(InterfaceList& list) override { list.Add(0, AudioPlug(&out_, DR_OUT, "Out", "0")); }
    void Open() override {
        ug_base::Open();
        for (int32_t i = 0; i < BlockSize(); ++i) out_[i] = wave ? wave(i) : 0.0f;
        SendStatus(GetPlug(0), clock, ST_RUN);
    }

    std::function<float(int32_t)> wave;

private:
    float* out_ = nullptr;
};

// Writes MIDI to its output when told to, at the given times.
class MidiSource : public ug_base {
public:
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<MidiSource>(); }
    std::string_view ClassName() const override { return "MidiSource"; }
    void ListInterface(InterfaceList& list) override { list.Add(0, ValuePlug(&out, DR_OUT, DT_MIDI, "MIDI Out", "")); }
    void Open() override {
        ug_base::Open();
        SetRoutine(&MidiSource::IdleRoutine);
    }
    // Audio thread or between blocks: writes and wakes the readers.
    bool Emit(SampleTime time, uint32_t data) {
        const bool ok = out->Write(time, data);
        WakeReceivers(GetPlug(0));
        return ok;
    }
    UMidiBuffer* out = nullptr;
};

// --- Observers ---------------------------------------------------------------

// Keeps every input sample and every status change (with the input's value at
// that sample). Never sleeps; not polyphony-sensitive. With keep false it only
// reads its input, so that modules which skip unread outputs compute them, at
// no cost per sample (benchmarks).
class Sink : public ug_base {
public:
    struct Status {
        SampleTime time;
        int32_t status;
        float value;
    };
    Sink() {
        samples.reserve(1 << 20);
        statuses.reserve(4096);
    }
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<Sink>(); }
    std::string_view ClassName() const override { return "Sink"; }
    void ListInterface(InterfaceList& list) override {
        list.Add(0, AudioPlug(&in_, DR_IN, "In", "0", "", IO_NOT_POLY_SENSITIVE));
    }
    void Open() override {
        ug_base::Open();
        if (keep) SetRoutine(&Sink::Keep);
    }
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override {
        if (statuses.size() < statuses.capacity()) statuses.push_back({time, status, CurrentSample(GetPlug(0))});
    }
    bool CanSleep() const override { return false; }

    bool keep = true;  // set before Start
    std::vector<float> samples;
    std::vector<Status> statuses;

private:
    void Keep(int32_t offset, int32_t count) {
        for (int32_t k = 0; k < count; ++k)
            if (samples.size() < samples.capacity()) samples.push_back(in_[offset + k]);
    }
    float* in_ = nullptr;
};

// Keeps every MIDI message that reaches it, with its sample time, and counts
// them all (kept or not: room for 65,536).
class MidiSink : public ug_base {
public:
    struct Message {
        SampleTime time;
        uint32_t data;  // status in bits 0-7
    };
    MidiSink() { messages.reserve(1 << 16); }
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<MidiSink>(); }
    std::string_view ClassName() const override { return "MidiSink"; }
    void ListInterface(InterfaceList& list) override { list.Add(0, ValuePlug(&in_, DR_IN, DT_MIDI, "MIDI In", "")); }
    void Open() override {
        ug_base::Open();
        SetRoutine(&MidiSink::IdleRoutine);
    }
    void Process(int32_t count) override {
        TransferMidi(in_, -1, 0);
        ug_base::Process(count);
    }
    void HandleEvent(ug_event* e) override {
        if (e->kind != UET_MIDI) return ug_base::HandleEvent(e);
        ++received;
        if (messages.size() < messages.capacity()) messages.push_back({e->time, uint32_t(e->param1)});
    }

    std::vector<Message> messages;
    uint64_t received = 0;

private:
    midi_input in_;
};

// Records every routine call, every event and every input sample (engine
// scheduler tests).
class Recorder : public ug_base {
public:
    struct Call {
        SampleTime clock;
        SampleTime block_start;
        int32_t offset;
        int32_t count;
    };
    struct Handled {
        SampleTime time;   // the event's time
        SampleTime clock;  // the module clock when it was handled
        int32_t kind;
        int32_t param1;
        int32_t param2;
    };
    enum Plug : int32_t { kIn, kMidiIn, kOut, kEnum, kText, kFloat };

    Recorder() {
        calls.reserve(1 << 16);
        handled.reserve(1 << 16);
        samples.reserve(1 << 16);
        statuses.reserve(64);
    }
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<Recorder>(); }
    std::string_view ClassName() const override { return "Recorder"; }
    void ListInterface(InterfaceList& list) override {
        list.Add(kIn, AudioPlug(&in, DR_IN, "In", "0"));
        list.Add(kMidiIn, ValuePlug(&midi_in, DR_IN, DT_MIDI, "MIDI In", ""));
        list.Add(kOut, AudioPlug(&out, DR_OUT, "Out", "0"));
        list.Add(kEnum, ValuePlug(&enum_in, DR_IN, DT_ENUM, "Enum", "0"));
        list.Add(kText, ValuePlug(&text_in, DR_IN, DT_TEXT, "Text", ""));
        list.Add(kFloat, ValuePlug(&float_in, DR_IN, DT_FLOAT, "Float", "0"));
    }
    void Open() override {
        ug_base::Open();
        SetRoutine(&Recorder::RecordRoutine);
    }
    void Process(int32_t count) override {
        TransferMidi(midi_in, midi_channel, 7);
        ug_base::Process(count);
    }
    void HandleEvent(ug_event* e) override {
        if (handled.size() < handled.capacity()) handled.push_back({e->time, clock, e->kind, e->param1, e->param2});
        ug_base::HandleEvent(e);
    }
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override {
        if (statuses.size() < statuses.capacity()) statuses.push_back(status);
    }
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
    std::vector<float> samples;
    std::vector<int32_t> statuses;

private:
    void RecordRoutine(int32_t offset, int32_t count) {
        if (calls.size() < calls.capacity()) calls.push_back({clock, BlockStart(), offset, count});
        for (int32_t i = 0; i < count; ++i) {
            if (samples.size() < samples.capacity()) samples.push_back(in[offset + i]);
            out[offset + i] = float(clock + SampleTime(i));
        }
    }
};

// Orders every module of the tree as construction does: a module runs after
// everything it feeds has a lower order (sinks 0, +4 per step, +200 early).
inline void AssignSortOrders(ug_container& root) {
    std::vector<ug_base*> all;
    std::function<void(ug_container&)> gather = [&](ug_container& c) {
        for (auto& v : c.voices)
            for (auto& m : v->modules) {
                if (auto* inner = dynamic_cast<ug_container*>(m.get())) gather(*inner);
                all.push_back(m.get());
            }
    };
    gather(root);
    for (ug_base* m : all) m->sort_order = -1;
    std::function<int32_t(ug_base*)> depth = [&](ug_base* m) -> int32_t {
        if (m->sort_order >= 0) return m->sort_order;
        int32_t deepest = -1;
        for (auto& p : m->plugs)
            for (Link* l : p->links)
                if (l->source == p.get()) deepest = std::max(deepest, depth(l->destination->owner));
        int32_t order = deepest < 0 ? 0 : deepest + 4;
        if (m->flags & UG_SORT_EARLY) order += 200;
        return m->sort_order = order;
    };
    for (ug_base* m : all) depth(m);
    root.sort_order = 0;
}

// --- The rig -----------------------------------------------------------------

// The rig's sample rate unless a test asks for another.
inline constexpr float kRigSampleRate = 44100.0f;

class EngineRig {
public:
    // host: what the engine asks of its application (null: nothing).
    explicit EngineRig(int32_t host_block = 64, float sample_rate = kRigSampleRate,
                       size_t event_pool = TlAudioMaster::kDefaultEventPool, EngineHost* host = nullptr)
        : EngineRig(CreateModuleRegistry("", ""), nullptr, host_block, sample_rate, event_pool, host) {}
    // On a registry the caller keeps for many rigs: fuzz targets make one per
    // process, since making a registry costs more than a short run.
    EngineRig(ModuleRegistry& shared, int32_t host_block, float sample_rate,
              size_t event_pool = TlAudioMaster::kDefaultEventPool)
        : EngineRig(nullptr, &shared, host_block, sample_rate, event_pool, nullptr) {}
    virtual ~EngineRig() { root_.reset(); }  // modules before the engine
    EngineRig(const EngineRig&) = delete;
    EngineRig& operator=(const EngineRig&) = delete;

    // A module of a registered type in `into` (the root by default), with its
    // plugs. Inputs left unwired and unset get their description's default at
    // Start, as a document gives them. sort: higher runs earlier; -1 lets
    // Start order the graph as construction does.
    ug_base* Add(const std::string& type_name, int32_t sort = 10, ug_container* into = nullptr) {
        std::unique_ptr<ug_base> m = CreateModuleByName(*registry_, type_name);
        if (!m) throw std::logic_error("no engine module type \"" + type_name + "\"");
        ug_base* added = Adopt(std::move(m), sort, into);
        with_defaults_.push_back(added);
        return added;
    }
    // A module of a test class (or any engine class) made here.
    template <class T>
    T* Make(int32_t sort = 10, ug_container* into = nullptr) {
        return static_cast<T*>(Adopt(std::make_unique<T>(), sort, into));
    }
    // Takes a module in; makes its plugs unless it has some.
    ug_base* Adopt(std::unique_ptr<ug_base> m, int32_t sort = 10, ug_container* into = nullptr) {
        m->master = master_.get();
        if (m->plugs.empty()) m->CreatePlugs();
        m->SetupSampleBlocks();
        m->sort_order = sort;
        if (sort < 0) auto_order_ = true;
        return (into ? into : root_.get())->AddModule(std::move(m));
    }
    // One more plug of a duplicated or bare description (a wire's own plug
    // on a gate, a switch's outputs), made as construction makes it for a
    // wired document plug. Call before wiring m: its sample blocks are made
    // again.
    template <class A>
    UPlug* AddDuplicate(ug_base* m, A description) {
        InterfaceList list;
        m->ListInterface(list);
        const InterfaceObject& d = list[size_t(DescriptionIndex(list, description))];
        int32_t flags = 0;
        if (!(d.flags & IO_NOT_POLY_SENSITIVE)) flags |= PF_POLY_SENSITIVE;
        if (d.flags & IO_MULTI_INPUT) flags |= PF_MULTI_INPUT;
        UPlug* plug = m->AddPlug(std::make_unique<UPlug>(m, d.direction, d.datatype, flags));
        if (d.datatype == DT_MIDI && d.direction == DR_OUT) plug->CreateMidiBuffer();
        m->SetupSampleBlocks();
        return plug;
    }
    // A container inside the root whose voices Start makes as construction
    // does (polyphony analysis, clones) once a note source is added to it.
    ug_container* AddVoiceContainer(int16_t polyphony) {
        std::unique_ptr<ug_container> c = NewContainer();
        c->polyphony = polyphony;
        ug_container* added = static_cast<ug_container*>(root_->AddModule(std::move(c)));
        voice_containers_.push_back(added);
        auto_order_ = true;
        return added;
    }

    // --- Wiring and values (construction) ---
    static UPlug* PlugOf(ug_base* m, int32_t index) {
        UPlug* p = m->GetPlug(index);
        if (!p) throw std::logic_error(std::string(m->ClassName()) + " has no plug " + std::to_string(index));
        return p;
    }
    static UPlug* PlugOf(ug_base* m, const std::string& name) {
        UPlug* p = m->GetPlugByName(name);
        if (!p) throw std::logic_error(std::string(m->ClassName()) + " has no plug \"" + name + "\"");
        return p;
    }
    template <class A, class B>
    static void Wire(ug_base* from, A out_plug, ug_base* to, B in_plug) {
        to->Connect(PlugOf(from, out_plug), PlugOf(to, in_plug));
    }
    // A value as the document sets it (volts for audio plugs).
    template <class A>
    static void Set(ug_base* m, A plug, const std::string& text) {
        m->SetPlugValueFromText(PlugOf(m, plug), text);
    }
    // An input (sample units) that is `value` from sample `on` to `off`
    // (off < 0: held).
    template <class A>
    StepSource* Gate(ug_base* m, A plug, SampleTime on, int64_t off, float value = 1.0f) {
        auto* g = Make<StepSource>(kSourceSort);
        g->steps.push_back({on, value});
        if (off >= 0) g->steps.push_back({SampleTime(off), 0.0f});
        Wire(g, 0, m, plug);
        return g;
    }
    // An input that streams `samples` (sample units), then holds the last.
    template <class A>
    StreamSource* Stream(ug_base* m, A plug, std::vector<float> samples, std::optional<float> hold = {}) {
        auto* s = Make<StreamSource>(kSourceSort);
        s->samples = std::move(samples);
        s->hold = hold;
        Wire(s, 0, m, plug);
        return s;
    }
    // A sine of `amplitude` (sample units) at hz, n samples long, then 0.
    std::vector<float> SineSamples(double hz, float amplitude, size_t n) const {
        std::vector<float> x(n);
        for (size_t i = 0; i < n; ++i)
            x[i] = float(amplitude * std::sin(2.0 * 3.141592653589793 * hz * double(i) / master_->sample_rate()));
        return x;
    }
    // A new sink on an output.
    template <class A>
    Sink* Listen(ug_base* m, A plug) {
        auto* s = Make<Sink>(kSinkSort);
        Wire(m, plug, s, 0);
        return s;
    }
    template <class A>
    MidiSink* ListenMidi(ug_base* m, A plug) {
        auto* s = Make<MidiSink>(kSinkSort);
        Wire(m, plug, s, 0);
        return s;
    }

    // --- Running ---
    void Start() {
        for (ug_base* m : with_defaults_) {
            InterfaceList list;
            m->ListInterface(list);
            for (size_t i = 0; i < list.size(); ++i) {
                UPlug* p = m->GetPlug(int32_t(i));
                if (p && p->IsInput() && p->links.empty() && p->datatype != DT_MIDI)
                    m->SetPlugValueFromText(p, list[i].default_value);
            }
        }
        for (ug_container* c : voice_containers_) AnalysePolyphony(*c);
        if (auto_order_) AssignSortOrders(*root_);
        for (ug_container* c : voice_containers_) {
            for (auto& v : c->voices)
                std::stable_sort(v->modules.begin(), v->modules.end(),
                                 [](const auto& a, const auto& b) { return a->sort_order < b->sort_order; });
            CreateVoiceClones(*c);
        }
        master_->Start(root_.get());
        master_->SetRunning(true);
    }
    // Runs n samples in host blocks of host_block (the last one shorter).
    void Run(size_t n, int32_t host_block = 64) {
        for (size_t done = 0; done < n;) {
            const int32_t b = int32_t(std::min<size_t>(size_t(host_block), n - done));
            master_->ProcessBlock(b);
            done += size_t(b);
        }
    }
    // Runs n samples, delivering each MIDI event (sample, message) through
    // `source` in the host block that holds it.
    void Run(size_t n, int32_t host_block, MidiSource* source, const std::multimap<SampleTime, uint32_t>& events) {
        const SampleTime end = master_->SampleClock() + SampleTime(n);
        while (master_->SampleClock() < end) {
            const SampleTime start = master_->SampleClock();
            const int32_t b = int32_t(std::min<SampleTime>(SampleTime(host_block), end - start));
            for (auto it = events.lower_bound(start); it != events.end() && it->first < start + SampleTime(b); ++it)
                source->Emit(it->first, it->second);
            master_->ProcessBlock(b);
        }
    }
    // Runs n samples in internal blocks and returns what `plug` of m held.
    template <class A>
    std::vector<float> Render(ug_base* m, A plug, size_t n) {
        std::vector<float> out;
        out.reserve(n + size_t(master_->block_size()));
        const UPlug* p = PlugOf(m, plug);
        const int32_t block = master_->block_size();
        while (out.size() < n) {
            master_->ProcessBlock(block);
            const float* b = m->SampleBuffer(p);
            out.insert(out.end(), b, b + block);
        }
        out.resize(n);
        return out;
    }
    bool InRunList(const ug_base* m) const {
        for (ug_base* r = master_->RunListHead(); r; r = r->next)
            if (r == m) return true;
        return false;
    }

    TlAudioMaster& master() { return *master_; }
    ug_container& root() { return *root_; }
    ModuleRegistry& registry() { return *registry_; }

    static constexpr int32_t kSourceSort = 100000;
    static constexpr int32_t kSinkSort = -100000;

private:
    EngineRig(std::unique_ptr<ModuleRegistry> own, ModuleRegistry* shared, int32_t host_block, float sample_rate,
              size_t event_pool, EngineHost* host)
        : own_registry_(std::move(own)),
          registry_(shared ? shared : own_registry_.get()),
          master_(std::make_unique<TlAudioMaster>(host, *registry_, event_pool)) {
        master_->ChooseBlockSize(host_block);
        master_->SetSampleRate(sample_rate);
        root_ = NewContainer();
        root_->sort_order = 1000000;
    }
    static int32_t DescriptionIndex(const InterfaceList& list, int32_t index) {
        if (index < 0 || size_t(index) >= list.size()) throw std::logic_error("no plug description " + std::to_string(index));
        return index;
    }
    static int32_t DescriptionIndex(const InterfaceList& list, const std::string& name) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].name == name) return int32_t(i);
        throw std::logic_error("no plug description \"" + name + "\"");
    }
    std::unique_ptr<ug_container> NewContainer() {
        auto c = std::make_unique<ug_container>();
        c->master = master_.get();
        c->CreatePlugs();
        c->SetupSampleBlocks();
        return c;
    }

    std::unique_ptr<ModuleRegistry> own_registry_;  // null on a shared registry
    ModuleRegistry* registry_;
    std::unique_ptr<TlAudioMaster> master_;
    std::unique_ptr<ug_container> root_;
    std::vector<ug_base*> with_defaults_;
    std::vector<ug_container*> voice_containers_;
    bool auto_order_ = false;
};

// First index at or after `from` whose sample equals v; -1 if none.
inline int64_t FirstEqual(const std::vector<float>& x, float v, size_t from = 0) {
    for (size_t i = from; i < x.size(); ++i)
        if (x[i] == v) return int64_t(i);
    return -1;
}

}  // namespace tl::test
