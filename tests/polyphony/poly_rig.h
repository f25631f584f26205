// Hand-built polyphonic patches: a MIDI source and a capture sink in the root,
// a container with a "Midi to CV" and whatever the test wires behind it, made
// polyphonic the way construction does it (analysis, sort orders, clones), and
// rendered in host blocks of any size.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/input_array.h"
#include "engine/midi/ug_midi_to_cv.h"
#include "engine/polyphony/polyphony_analysis.h"
#include "engine/tl_audio_master.h"
#include "engine/ug_base.h"
#include "engine/ug_container.h"
#include "registry/module_registry.h"
#include "shell/module_library.h"
#include "engine/module_factory.h"

namespace tl::poly_test {

// Writes MIDI events to its output at their own times.
class MidiSource : public ug_base {
public:
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<MidiSource>(); }
    std::string_view ClassName() const override { return "MidiSource"; }
    void ListInterface(InterfaceList& list) override { list.Add(0, ValuePlug(&out, DR_OUT, DT_MIDI, "MIDI Out", "")); }
    void Open() override {
        ug_base::Open();
        SetRoutine(&MidiSource::IdleRoutine);
    }
    void Emit(SampleTime time, uint32_t data) {
        out->Write(time, data);
        WakeReceivers(GetPlug(0));
    }
    UMidiBuffer* out = nullptr;
};

// Keeps every sample of its input (room reserved before the engine runs) and
// the statuses it receives. Never sleeps.
class Capture : public ug_base {
public:
    struct Status {
        SampleTime time;
        int32_t status;
    };
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<Capture>(); }
    std::string_view ClassName() const override { return "Capture"; }
    void ListInterface(InterfaceList& list) override {
        list.Add(0, AudioPlug(&in_, DR_IN, "In", "0", "", IO_NOT_POLY_SENSITIVE));
    }
    void Open() override {
        ug_base::Open();
        SetRoutine(&Capture::Record);
    }
    void OnPlugStateChange(SampleTime time, Link*, int32_t status) override {
        if (statuses.size() < statuses.capacity()) statuses.push_back({time, status});
    }
    std::vector<float> samples;
    std::vector<Status> statuses;

private:
    void Record(int32_t offset, int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            if (samples.size() < samples.capacity()) samples.push_back(in_[offset + i]);
    }
    float* in_ = nullptr;
};

inline uint32_t NoteOnMsg(int32_t note, int32_t velocity, int32_t channel = 0) {
    return uint32_t(0x90 | channel) | uint32_t(note) << 8 | uint32_t(velocity) << 16;
}
inline uint32_t NoteOffMsg(int32_t note, int32_t channel = 0) {
    return uint32_t(0x80 | channel) | uint32_t(note) << 8 | 64u << 16;
}
inline uint32_t ControllerMsg(int32_t number, int32_t value, int32_t channel = 0) {
    return uint32_t(0xB0 | channel) | uint32_t(number) << 8 | uint32_t(value) << 16;
}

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

struct PolyRig {
    explicit PolyRig(int32_t host_block = 64, int16_t polyphony = 6)
        : registry(CreateModuleRegistry("", "")),
          master(std::make_unique<TlAudioMaster>(nullptr, *registry)) {
        master->ChooseBlockSize(host_block);
        master->SetSampleRate(44100.0f);
        root = std::make_unique<ug_container>();
        Prepare(*root);
        auto synth_module = std::make_unique<ug_container>();
        synth = synth_module.get();
        Prepare(*synth);
        synth->polyphony = polyphony;
        root->AddModule(std::move(synth_module));
        midi = AddTo<MidiSource>(*root);
        notes = AddTo<ug_midi_to_cv>(*synth);
        notes->Connect(midi->GetPlug(0), notes->GetPlug(0));
    }
    ~PolyRig() { root.reset(); }

    void Prepare(ug_base& m, bool with_plugs = true) {
        m.master = master.get();
        if (with_plugs) m.CreatePlugs();
        m.SetupSampleBlocks();
    }
    template <class T>
    T* AddTo(ug_container& c) {
        auto m = std::make_unique<T>();
        Prepare(*m);
        return static_cast<T*>(c.AddModule(std::move(m)));
    }
    // A registered module type by name, in the synth container.
    ug_base* Add(const char* type_name) {
        std::unique_ptr<ug_base> m = CreateModuleByName(*registry, type_name);  // with its plugs
        Prepare(*m, false);
        return synth->AddModule(std::move(m));
    }
    Capture* AddCapture(size_t samples) {
        Capture* c = AddTo<Capture>(*root);
        c->samples.reserve(samples);
        c->statuses.reserve(4096);
        return c;
    }
    static UPlug* P(ug_base* m, const char* name) {
        UPlug* p = m->GetPlugByName(name);
        if (!p) throw std::logic_error(std::string("no plug ") + name);
        return p;
    }
    void Wire(ug_base* from, const char* out, ug_base* to, const char* in) { to->Connect(P(from, out), P(to, in)); }
    void Set(ug_base* m, const char* plug, const std::string& text) { m->SetPlugValueFromText(P(m, plug), text); }

    // Analysis, orders, voices, start: what construction does.
    void Start() {
        AnalysePolyphony(*synth);
        AssignSortOrders(*root);
        for (auto& v : synth->voices)
            std::stable_sort(v->modules.begin(), v->modules.end(),
                             [](const auto& a, const auto& b) { return a->sort_order < b->sort_order; });
        CreateVoiceClones(*synth);
        master->Start(root.get());
        master->SetRunning(true);
    }
    // Renders total samples in host blocks of block, delivering each event
    // (sample time, message) dated within them in the host block that
    // contains it.
    void Render(SampleTime total, int32_t block, const std::multimap<SampleTime, uint32_t>& events = {}) {
        const SampleTime end = master->SampleClock() + total;
        while (master->SampleClock() < end) {
            const SampleTime start = master->SampleClock();
            const int32_t n = int32_t(std::min<SampleTime>(SampleTime(block), end - start));
            for (auto it = events.lower_bound(start); it != events.end() && it->first < start + SampleTime(n); ++it)
                midi->Emit(it->first, it->second);
            master->ProcessBlock(n);
        }
    }

    std::unique_ptr<ModuleRegistry> registry;
    std::unique_ptr<TlAudioMaster> master;
    std::unique_ptr<ug_container> root;
    ug_container* synth = nullptr;
    MidiSource* midi = nullptr;
    ug_midi_to_cv* notes = nullptr;
};

}  // namespace tl::poly_test
