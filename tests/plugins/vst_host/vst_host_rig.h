// Patches with a "VST Plugin" module, built in memory, embedding the plug-in
// library they use, and played through the host IO modules as the plug-in
// does. The registry's store extracts the embedded library into a folder of
// the test's own, as a patch read by the plug-in would.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/model/embedded_file.h"
#include "document/model/embedded_file_store.h"
#include "document/model/module_classes.h"
#include "engine/construction/sound_engine.h"
#include "plugins/vst_host/ug_vst_plugin.h"
#include "plugins/vst_host/vst_host_app.h"
#include "tests/shell/patch_maker.h"
#include "tests/support/engine_rig.h"
#include "tests/support/test_host_port.h"

namespace tl::test {

inline std::filesystem::path TestPlugin(const std::string& variant) {
#ifdef _WIN32
    return std::filesystem::path(TL_TEST_PLUGIN_DIR) / ("VstHost" + variant + ".dll");
#else
    return std::filesystem::path(TL_TEST_PLUGIN_DIR) / ("VstHost" + variant + ".so");
#endif
}

// The hostile test plug-in reads its damage from the environment; an empty
// mode removes it.
inline void SetTestPluginMode(const char* mode) {
#if defined(_WIN32)
    _putenv_s("TL_TEST_PLUGIN_MODE", mode);
#else
    if (*mode != 0)
        setenv("TL_TEST_PLUGIN_MODE", mode, 1);
    else
        unsetenv("TL_TEST_PLUGIN_MODE");
#endif
}

inline std::vector<uint8_t> FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline doc::CPlug2* BorderPlug(doc::CContainer& c, int32_t datatype, int32_t direction, int n = 0) {
    for (const auto& plug : c.plugs())
        if (!plug->is_spare() && plug->datatype() == datatype && plug->direction() == direction && n-- == 0)
            return plug.get();
    return nullptr;
}

// A patch: host MIDI -> "VST Plugin" -> host outputs, the plug-in's library
// embedded. Sources for the plug-in's audio inputs are wired by the test.
class HostedPatch {
public:
    explicit HostedPatch(const std::filesystem::path& library) {
        std::random_device entropy;
        folder_ = std::filesystem::temp_directory_path() / ("tl-vsthost-" + std::to_string(entropy() % 10000000));
        std::filesystem::create_directories(folder_);
        store()->SetLibraryFolder(folder_, std::filesystem::file_time_type::min());
        if (!library.empty()) Embed(library);
        vst = static_cast<doc::Ctl_VST_Plugin*>(p.Add("VST Plugin"));
        if (!library.empty()) loaded = vst_host::VST_HostApp::Insert(*vst, library.filename().string(), &error);
    }
    ~HostedPatch() {
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    static doc::EmbeddedFileStore* store() {
        return dynamic_cast<doc::EmbeddedFileStore*>(CurrentRegistry()->OwnedEmbeddedFiles());
    }
    // The document carries the library; the store extracts it as a read would.
    void Embed(const std::filesystem::path& library) {
        auto file = std::make_unique<doc::imbedded_file>();
        file->path = library.string();
        file->bytes = FileBytes(library);
        auto copy = std::make_unique<doc::imbedded_file>(*file);
        p.document().AddEmbeddedFile(std::move(file));
        std::vector<std::unique_ptr<doc::imbedded_file>> files;
        files.push_back(std::move(copy));
        store()->Accept(std::move(files));
    }
    vst_host::VST_HostApp* app() const { return dynamic_cast<vst_host::VST_HostApp*>(vst->hosted.get()); }
    doc::CPlug2& Plug(const char* name, int n = 0) {
        doc::CPlug2* found = nullptr;
        for (const auto& plug : vst->plugs())
            if (plug->name() == name && n-- == 0) found = plug.get();
        if (!found) throw std::runtime_error(std::string("no plug ") + name);
        return *found;
    }
    int CountPlugs(const char* name) const {
        return int(std::count_if(vst->plugs().begin(), vst->plugs().end(),
                                 [&](const auto& plug) { return plug->name() == name; }));
    }
    // Host MIDI into "MIDI In"; the first `outputs` "Signal Out" plugs (and
    // then `extra` plugs) to the host's channels, in order.
    // With with_input, host_input feeds the first "Signal in".
    void WireHost(int outputs, std::vector<doc::CPlug2*> extra = {}, bool with_input = false) {
        p.FromHost(Plug("MIDI In"));
        for (int i = 0; i < outputs; ++i) p.ToHost(Plug("Signal Out", i));
        for (doc::CPlug2* e : extra) p.ToHost(*e);
        doc::CUG* host_out = PatchMaker::Add(*p.top(), "VST Output");
        doc::CUG* host_in = PatchMaker::Add(*p.top(), "VST Input");
        PatchMaker::Wire(*host_in->FindPlug("MIDI Out"), *BorderPlug(*p.patch, DT_MIDI, DR_IN));
        if (with_input) {
            p.FromHost(Plug("Signal in", 0));
            PatchMaker::Wire(*host_in->plugs().back(), *BorderPlug(*p.patch, DT_FSAMPLE, DR_IN));
        }
        channels_ = outputs + int(extra.size());
        for (int i = 0; i < channels_; ++i)
            PatchMaker::Wire(*BorderPlug(*p.patch, DT_FSAMPLE, DR_OUT, i), *host_out->plugs().back());
    }
    void Start(int32_t block = 512, float rate = 44100.f) {
        block_ = block;
        engine = SoundEngine::Start(*p.top(), *CurrentRegistry(), nullptr, &port, {block, rate});
        module = dynamic_cast<vst_host::ug_vst_plugin*>(engine->builder().EngineModuleOf(vst));
        ASSERT_NE(module, nullptr);
        midi_out.SetBuffer(module->GetPlug(vst_host::ug_vst_plugin::kMidiOut)->midi_buffer());
        out.assign(size_t(channels_), {});
    }
    // MIDI for the host block that starts at sample `at` (rounded down to a block).
    void Midi(SampleTime at, uint32_t message) { midi_.push_back({at, message}); }
    // Renders n samples more; the host's channels are appended to out.
    void Render(int32_t n) {
        std::vector<std::vector<float>> buffers(size_t(channels_), std::vector<float>(size_t(block_), 0.f));
        std::vector<float> input(static_cast<size_t>(block_), 0.f);
        std::vector<float*> pointers;
        for (auto& b : buffers) pointers.push_back(b.data());
        for (int32_t done = 0; done < n; done += block_) {
            const SampleTime start = engine->master().SampleClock();
            std::fill(input.begin(), input.end(), 0.f);
            const SampleTime from = engine->master().SampleClock();
            for (size_t i = 0; i < input.size() && from + i < host_input.size(); ++i) input[i] = host_input[from + i];
            float* input_pointer = input.data();
            port.in->SetHostPointers(&input_pointer, 1);
            port.out->SetHostPointers(pointers.data(), channels_, true);
            for (const auto& [at, message] : midi_)
                if (at >= start && at < start + SampleTime(block_)) port.in->MidiRing()->Write(at, message);
            port.in->WakeMidiReceivers();
            engine->master().ProcessBlock(block_);
            for (int c = 0; c < channels_; ++c) out[size_t(c)].insert(out[size_t(c)].end(), buffers[size_t(c)].begin(), buffers[size_t(c)].end());
            while (!midi_out.IsEmpty()) echoed.push_back(midi_out.Pop());
        }
    }

    RegistryUse registry;
    PatchMaker p;
    doc::Ctl_VST_Plugin* vst = nullptr;
    bool loaded = false;
    std::string error;
    TestHostPort port;
    std::unique_ptr<SoundEngine> engine;
    vst_host::ug_vst_plugin* module = nullptr;
    midi_input midi_out;
    std::vector<std::vector<float>> out;
    std::vector<MidiEvent> echoed;
    std::vector<float> host_input;  // what the host plays into the patch

private:
    std::filesystem::path folder_;
    int32_t block_ = 512;
    int channels_ = 0;
    std::vector<std::pair<SampleTime, uint32_t>> midi_;
};

// The period of the strongest repetition of x[begin, end) in Hz, from the
// autocorrelation's highest peak between 50 Hz and 2 kHz, refined by a
// parabola through its neighbours.
inline double AutocorrelationPitch(const std::vector<float>& x, size_t begin, size_t end, double rate = 44100.0) {
    const size_t lo = size_t(rate / 2000.0), hi = size_t(rate / 50.0);
    std::vector<double> r(hi + 2, 0.0);
    for (size_t lag = lo - 1; lag <= hi + 1; ++lag)
        for (size_t i = begin; i + lag < end; ++i) r[lag] += double(x[i]) * double(x[i + lag]);
    size_t best = lo;
    // The first lag whose correlation comes near the strongest is the period
    // (later peaks are its multiples).
    double strongest = 0;
    for (size_t lag = lo; lag <= hi; ++lag) strongest = std::max(strongest, r[lag]);
    for (size_t lag = lo; lag <= hi; ++lag)
        if (r[lag] >= 0.9 * strongest && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
            best = lag;
            break;
        }
    const double a = r[best - 1], b = r[best], c = r[best + 1];
    const double shift = (a - 2 * b + c) != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0.0;
    return rate / (double(best) + shift);
}

}  // namespace tl::test
