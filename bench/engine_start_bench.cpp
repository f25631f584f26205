// Engine start: the saw voice patch (examples/saw_voice.tlpatch) at a chosen polyphony,
// built into an engine and started as a resume does (SoundEngine::Start), the
// first such start in the process (which builds the shared wavetables), and
// a whole suspend/resume cycle (stop and destroy, then build and start again).
// The host's IO modules are placed as the plug-in places them. Also prints
// the resident memory of one started engine at polyphonies 16 and 200.
//
//   engine_start_bench [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>

#include "document/model/connect.h"
#include "document/model/container.h"
#include "document/model/document.h"
#include "document/model/document_factories.h"
#include "document/model/patch_text.h"
#include "document/model/plug.h"
#include "engine/construction/sound_engine.h"
#include "registry/module_registry.h"
#include "shell/module_library.h"

namespace tl::bench {
namespace {

constexpr int32_t kHostBlock = 512;

// The saw voice patch text with every container's polyphony set to `polyphony`. The
// panel skin is left out: the engine never reads it.
std::string SawVoiceText(int32_t polyphony) {
    std::ifstream in(std::string(TL_SOURCE_DIR) + "/examples/saw_voice.tlpatch", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.empty()) throw std::runtime_error("examples/saw_voice.tlpatch cannot be read");
    text = std::regex_replace(text, std::regex("\\nskin-folder [^\\n]*"), "");
    return std::regex_replace(text, std::regex("plug plain 1 value \"6\"  # Polyphony"),
                              "plug plain 1 value \"" + std::to_string(polyphony) + "\"  # Polyphony");
}

doc::CUG* Place(doc::CContainer& where, const char* type_name) {
    const ModuleRegistry& registry = *CurrentRegistry();
    const Module_Info* type = registry.Entry(registry.FindIdByName(type_name));
    if (!type) throw std::runtime_error(std::string("no module type ") + type_name);
    return doc::AddModule(where, doc::CreateModuleOfType(*type));
}

// The saw voice document with the host's input and output wired to the patch's
// MIDI input and audio outputs, as the plug-in wires them on load.
struct SawVoiceDocument {
    explicit SawVoiceDocument(int32_t polyphony) {
        AcquireRegistry("", "bench", &CreateModuleRegistry);
        std::string error;
        document = doc::BuildPatchText(SawVoiceText(polyphony), &error, {});
        if (!document) throw std::runtime_error("saw voice: " + error);
        doc::CContainer& top = *document->top_container();
        doc::CContainer& patch = *document->patch_container();
        doc::CUG* output = Place(top, "VST Output");
        doc::CUG* input = Place(top, "VST Input");
        std::vector<doc::CPlug2*> plugs;
        for (const auto& plug : patch.plugs())
            if (!plug->is_spare()) plugs.push_back(plug.get());
        for (doc::CPlug2* plug : plugs) {
            if (plug->datatype() == DT_FSAMPLE && plug->direction() == DR_OUT)
                doc::Connect(*plug, *output->plugs().back());
            else if (plug->datatype() == DT_MIDI && plug->direction() == DR_IN)
                doc::Connect(*plug, *input->FindPlug("MIDI Out"));
        }
    }
    ~SawVoiceDocument() {
        document.reset();
        ReleaseRegistry();
    }
    std::unique_ptr<SoundEngine> Start() const {
        return SoundEngine::Start(*document->top_container(), *CurrentRegistry(), nullptr, nullptr,
                                  {kHostBlock, 44100.0f});
    }
    std::unique_ptr<doc::CTonelatheDocBase> document;
};

// Builds and starts the engine of a voice at polyphony range(0); its
// destruction is not timed.
void TimeResumes(benchmark::State& state) {
    SawVoiceDocument voice(int32_t(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<SoundEngine> engine = voice.Start();
        benchmark::DoNotOptimize(engine.get());
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
}

// The first resume in the process, at polyphony 200: it also builds the
// oscillator's shared wavetables. Registered first so that it runs first;
// one iteration, since every later start finds the tables built.
void FirstResume(benchmark::State& state) { TimeResumes(state); }
BENCHMARK(FirstResume)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);

// Resume: build and start the engine (its destruction is not timed).
void Resume(benchmark::State& state) { TimeResumes(state); }
BENCHMARK(Resume)->Arg(6)->Arg(16)->Arg(200)->Unit(benchmark::kMillisecond);

// Suspend then resume of a running engine, with one block played between.
void SuspendResume(benchmark::State& state) {
    SawVoiceDocument voice(int32_t(state.range(0)));
    std::unique_ptr<SoundEngine> engine = voice.Start();
    for (auto _ : state) {
        engine->master().ProcessBlock(kHostBlock);
        engine->Close();
        engine.reset();
        engine = voice.Start();
    }
}
BENCHMARK(SuspendResume)->Arg(6)->Arg(200)->Unit(benchmark::kMillisecond);

long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Resident memory that one started engine adds, once the document is loaded.
void ResidentMemory(benchmark::State& state) {
    SawVoiceDocument voice(int32_t(state.range(0)));
    long added = 0;
    for (auto _ : state) {
        const long before = ResidentKilobytes();
        std::unique_ptr<SoundEngine> engine = voice.Start();
        engine->master().ProcessBlock(kHostBlock);
        added = ResidentKilobytes() - before;
        engine.reset();
    }
    state.counters["engine_rss_kB"] = double(added);
    state.counters["process_rss_kB"] = double(ResidentKilobytes());
}
BENCHMARK(ResidentMemory)->Arg(16)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tl::bench
