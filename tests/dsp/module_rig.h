// Hand-built engine graphs for module tests: a registry with every family, an
// engine at a chosen rate, a root container, and a source that plays given
// samples and then holds its last value.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/tl_audio_master.h"
#include "engine/ug_base.h"
#include "engine/ug_container.h"
#include "registry/module_registry.h"
#include "shell/module_library.h"
#include "engine/module_factory.h"

namespace tl::dsp::testing {

// Streams `samples` (ST_RUN), then holds the last one: one ST_ONE_OFF, and
// from then on a constant output. With no samples it is a constant source.
class ScriptedSource : public ug_base {
public:
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<ScriptedSource>(); }
    std::string_view ClassName() const override { return "ScriptedSource"; }
    void ListInterface(InterfaceList& list) override { list.Add(0, AudioPlug(&out_, DR_OUT, "Out", "0")); }
    void Open() override {
        ug_base::Open();
        SetRoutine(&ScriptedSource::Play);
        if (!samples.empty()) SendStatus(GetPlug(0), clock, ST_RUN);
    }

    std::vector<float> samples;
    float hold = 0.0f;  // value after the samples run out

private:
    void Play(int32_t offset, int32_t count) {
        for (int32_t k = 0; k < count; ++k) {
            if (pos_ < samples.size()) {
                out_[offset + k] = samples[pos_++];
                continue;
            }
            if (!held_) {
                held_ = true;
                SendStatus(GetPlug(0), clock + SampleTime(k), ST_ONE_OFF);
            }
            out_[offset + k] = hold;
        }
    }

    float* out_ = nullptr;
    size_t pos_ = 0;
    bool held_ = false;
};

// Reads an audio output, so that modules which skip unconnected outputs
// compute it.
class Sink : public ug_base {
public:
    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<Sink>(); }
    std::string_view ClassName() const override { return "Sink"; }
    void ListInterface(InterfaceList& list) override { list.Add(0, AudioPlug(&in_, DR_IN, "In", "0")); }

private:
    float* in_ = nullptr;
};

class Graph {
public:
    explicit Graph(float sample_rate, int32_t block = 64)
        : registry_(CreateModuleRegistry("", "")),
          master_(std::make_unique<TlAudioMaster>(nullptr, *registry_)) {
        master_->ChooseBlockSize(block);
        master_->SetSampleRate(sample_rate);
        root_ = std::make_unique<ug_container>();
        root_->master = master_.get();
        root_->CreatePlugs();
        root_->SetupSampleBlocks();
    }
    ~Graph() {
        root_.reset();  // modules before the engine
        master_.reset();
    }

    // A module of a registered type; sort: higher runs earlier.
    ug_base* Add(const std::string& type_name, int32_t sort) {
        return Adopt(CreateModuleByName(*registry_, type_name), sort, false);
    }
    ScriptedSource* AddSource(std::vector<float> samples, float hold, int32_t sort = 100) {
        auto s = std::make_unique<ScriptedSource>();
        s->samples = std::move(samples);
        s->hold = hold;
        return static_cast<ScriptedSource*>(Adopt(std::move(s), sort, true));
    }
    // A sine of `amplitude` (sample units) at hz, n samples long, then 0.
    ScriptedSource* AddSine(double hz, float amplitude, size_t n, int32_t sort = 100) {
        std::vector<float> x(n);
        for (size_t i = 0; i < n; ++i)
            x[i] = float(amplitude * std::sin(2.0 * 3.141592653589793 * hz * double(i) / master_->sample_rate()));
        return AddSource(std::move(x), 0.0f, sort);
    }

    // Connects an output to a new sink.
    void Listen(ug_base* m, int32_t out_plug) { Wire(m, out_plug, Adopt(std::make_unique<Sink>(), -100, true), 0); }

    static void Wire(ug_base* from, int32_t out_plug, ug_base* to, int32_t in_plug) {
        to->Connect(from->GetPlug(out_plug), to->GetPlug(in_plug));
    }
    // A value as the document would set it (volts for audio plugs).
    static void Set(ug_base* m, int32_t plug, const std::string& text) { m->SetPlugValueFromText(m->GetPlug(plug), text); }

    void Start() {
        master_->Start(root_.get());
        master_->SetRunning(true);
    }
    // Runs n samples (whole internal blocks) and returns what `plug` of m
    // produced.
    std::vector<float> Render(ug_base* m, int32_t plug, size_t n) {
        std::vector<float> out;
        out.reserve(n);
        const int32_t block = master_->block_size();
        while (out.size() < n) {
            master_->ProcessBlock(block);
            const float* b = m->SampleBuffer(m->GetPlug(plug));
            out.insert(out.end(), b, b + block);
        }
        out.resize(n);
        return out;
    }
    // Runs without collecting.
    void Run(size_t n) {
        const int32_t block = master_->block_size();
        for (size_t done = 0; done < n; done += size_t(block)) master_->ProcessBlock(block);
    }
    TlAudioMaster& master() { return *master_; }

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

}  // namespace tl::dsp::testing
