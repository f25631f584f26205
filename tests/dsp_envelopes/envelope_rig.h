// Hand-built graphs for the envelope tests: sources that step at given
// samples or stream given samples, a sink that keeps every sample and status
// it receives, and an engine rendered in host blocks of any size.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/tl_audio_master.h"
#include "engine/ug_base.h"
#include "engine/ug_container.h"
#include "registry/module_registry.h"
#include "shell/module_library.h"
#include "engine/module_factory.h"

namespace tl::envelope_test {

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
    std::vector<std::pair<SampleTime, float>> steps;  // in time order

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

// Streams the given samples from the start (ST_RUN), then holds the last one.
class StreamSource : public ug_base {
public:
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<StreamSource>(); }
    std::string_view ClassName() const override { return "StreamSource"; }
    void ListInterface(InterfaceList& list) override { list.Add(0, AudioPlug(&out_, DR_OUT, "Out", "0")); }
    void Open() override {
        ug_base::Open();
        SetRoutine(&StreamSource::Play);
        SendStatus(GetPlug(0), clock, ST_RUN);
    }
    std::vector<float> samples;

private:
    void Play(int32_t offset, int32_t count) {
        for (int32_t k = 0; k < count; ++k) {
            const size_t t = size_t(clock) + size_t(k);
            out_[offset + k] = t < samples.size() ? samples[t] : samples.back();
        }
    }
    float* out_ = nullptr;
};

// Keeps every input sample and every status change (with the input's value
// at that sample). Never sleeps.
class Sink : public ug_base {
public:
    struct Status {
        SampleTime time;
        int32_t status;
        float value;
    };
    Sink() {
        samples.reserve(1 << 20);
        statuses.reserve(1024);
    }
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<Sink>(); }
    std::string_view ClassName() const override { return "Sink"; }
    void ListInterface(InterfaceList& list) override { list.Add(0, AudioPlug(&in_, DR_IN, "In", "0")); }
    void Open() override {
        ug_base::Open();
        SetRoutine(&Sink::Keep);
    }
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override {
        if (statuses.size() < statuses.capacity()) statuses.push_back({time, status, CurrentSample(GetPlug(0))});
    }
    bool CanSleep() const override { return false; }

    std::vector<float> samples;
    std::vector<Status> statuses;

private:
    void Keep(int32_t offset, int32_t count) {
        for (int32_t k = 0; k < count; ++k)
            if (samples.size() < samples.capacity()) samples.push_back(in_[offset + k]);
    }
    float* in_ = nullptr;
};

class Rig {
public:
    explicit Rig(int32_t host_block = 64, float sample_rate = 44100.0f)
        : registry_(CreateModuleRegistry("", "")),
          master_(std::make_unique<TlAudioMaster>(nullptr, *registry_)) {
        master_->ChooseBlockSize(host_block);
        master_->SetSampleRate(sample_rate);
        root_ = std::make_unique<ug_container>();
        root_->master = master_.get();
        root_->sort_order = 1000000;
        root_->CreatePlugs();
        root_->SetupSampleBlocks();
    }
    ~Rig() { root_.reset(); }  // modules before the engine

    // A module of a registered type. Inputs left unwired and unset get their
    // description's default at Start, as the document gives them.
    ug_base* Add(const std::string& type_name, int32_t sort = 10) {
        ug_base* m = Adopt(CreateModuleByName(*registry_, type_name), sort);
        with_defaults_.push_back(m);
        return m;
    }
    ug_base* Adopt(std::unique_ptr<ug_base> m, int32_t sort) {
        m->master = master_.get();
        if (m->plugs.empty()) m->CreatePlugs();
        m->SetupSampleBlocks();
        m->sort_order = sort;
        return root_->AddModule(std::move(m));
    }
    template <class T>
    T* Make(int32_t sort) {
        return static_cast<T*>(Adopt(std::make_unique<T>(), sort));
    }
    // A gate (or any input) that is high (value, sample units) from `on` to
    // `off`; off < 0: held.
    StepSource* Gate(ug_base* env, int32_t plug, SampleTime on, int64_t off, float value = 1.0f) {
        auto* g = Make<StepSource>(100);
        g->steps.push_back({on, value});
        if (off >= 0) g->steps.push_back({SampleTime(off), 0.0f});
        Wire(g, 0, env, plug);
        return g;
    }
    Sink* Listen(ug_base* m, int32_t plug) {
        auto* s = Make<Sink>(0);
        Wire(m, plug, s, 0);
        return s;
    }
    static void Wire(ug_base* from, int32_t out_plug, ug_base* to, int32_t in_plug) {
        to->Connect(from->GetPlug(out_plug), to->GetPlug(in_plug));
    }
    // A value as the document sets it (volts for audio plugs).
    static void Set(ug_base* m, int32_t plug, const std::string& text) {
        m->SetPlugValueFromText(m->GetPlug(plug), text);
    }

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
        master_->Start(root_.get());
        master_->SetRunning(true);
    }
    // Runs n samples in host blocks of host_block.
    void Run(size_t n, int32_t host_block = 64) {
        for (size_t done = 0; done < n;) {
            const int32_t b = int32_t(std::min<size_t>(size_t(host_block), n - done));
            master_->ProcessBlock(b);
            done += size_t(b);
        }
    }
    bool InRunList(const ug_base* m) const {
        for (ug_base* r = master_->RunListHead(); r; r = r->next)
            if (r == m) return true;
        return false;
    }
    TlAudioMaster& master() { return *master_; }
    ug_container& root() { return *root_; }

private:
    std::unique_ptr<ModuleRegistry> registry_;
    std::unique_ptr<TlAudioMaster> master_;
    std::unique_ptr<ug_container> root_;
    std::vector<ug_base*> with_defaults_;
};

// Samples a fixed-rate segment takes from `from` to `to` at a rate input of
// `volts`, at 44.1 kHz: a full-scale change takes 2^(V - 20/3) seconds, the
// level moves by a float32 per-sample rate, and the count is the truncated
// quotient, at least one.
inline int32_t PlugSegmentSamples(float from, float to, double volts, double sample_rate = 44100.0) {
    const float x = float(volts * 0.1);
    const float rate = float(1.0 / (std::exp2((1200.0 * 10.0 * double(x) - 8000.0) / 1200.0) * sample_rate));
    const float n = std::fabs(to - from) / rate;
    return n < 1.0f ? 1 : int32_t(n);
}

// The same for a table segment whose rate is in level units per second.
inline int32_t TableSegmentSamples(float from, float to, float rate_per_second, float sample_rate = 44100.0f) {
    const float n = std::fabs(to - from) / (rate_per_second / sample_rate);
    return n < 1.0f ? 1 : int32_t(n);
}

// First index at or after `from` whose sample equals v; -1 if none.
inline int64_t FirstEqual(const std::vector<float>& x, float v, size_t from = 0) {
    for (size_t i = from; i < x.size(); ++i)
        if (x[i] == v) return int64_t(i);
    return -1;
}

}  // namespace tl::envelope_test
