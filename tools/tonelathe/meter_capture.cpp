/*
 * Plays a patch document in an effect built inside the tool and writes what its meter modules
 * publish as JSON lines. CaptureMeters stores the document in a temporary folder, builds the
 * effect from it, and sends it the calls a host would. Once the effect is switched on, Gather
 * lists the engine's modules; after each processed block TakeFeeds empties their feeds into the
 * output. The list holds plain pointers into the engine, so it is usable only while the effect
 * lives. In each block the feeds must be read before the idle call.
 */
#include "tools/tonelathe/meter_capture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <system_error>
#include <vector>

#include "dsp/meters/ug_freq_anal.h"
#include "dsp/meters/ug_led.h"
#include "dsp/meters/ug_monitor.h"
#include "dsp/meters/ug_peak_meter.h"
#include "dsp/meters/ug_scope.h"
#include "dsp/meters/ug_volt_meter.h"
#include "engine/ug_container.h"
#include "engine/voice.h"
#include "shell/tl_vst.h"
#include "tools/host/json.h"
#include "vst/vst2_host.h"

namespace tl::cli {

namespace {

// The host side of the effect. Two calls get a real answer; the rest get 0, the usual reply of a
// host that does not handle a call.
intptr_t TL_VST_CALL QuietHost(vst2::AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float) {
    if (opcode == vst2::audioMasterVersion) return vst2::kVstVersion;
    // The plug-in's messages are taken and dropped: the main render reports them.
    if (opcode == vst2::audioMasterVendorSpecific && index == vst2::kTonelatheMessageCall)
        return vst2::kTonelatheMessageCall;
    return 0;
}

// The module is borrowed from its container, not owned. The voice is an index into the container
// that directly holds the module.
struct Meter {
    ug_base* module;
    int32_t voice;
};

// Walks every voice and goes down into nested containers, whose contents are listed before the
// container itself. All modules are collected, not just meters; TakeFeeds sorts them out by type.
// In a nested container the voice number starts again from that container's own voices, and the
// outer voice is not recorded.
void Gather(ug_container& container, std::vector<Meter>& meters) {
    for (size_t v = 0; v < container.voices.size(); ++v)
        for (auto& m : container.voices[v]->modules) {
            if (auto* inner = dynamic_cast<ug_container*>(m.get())) Gather(*inner, meters);
            meters.push_back({m.get(), int32_t(v)});
        }
}

// Takes any range whose values convert to float, so the differently typed arrays of scope and
// analyser share it.
template <class Array>
host::JsonOut Numbers(const Array& values) {
    host::JsonOut out = host::JsonOut::array();
    for (const auto v : values) out.push_back(float(v));
    return out;
}

void Put(std::ofstream& out, const host::JsonOut& line) { out << host::JsonLine(line) << '\n'; }

// Lines for everything the meters published since the last call.
void TakeFeeds(const std::vector<Meter>& meters, int64_t frame, std::ofstream& out) {
    // A module enters at most one branch, and one that is no meter enters none. A feed with
    // nothing new writes no line, so a block may add nothing to the file.
    for (const Meter& meter : meters) {
        // Starts a line with the four fields common to all types; each branch adds its own.
        const auto head = [&](const char* type) {
            host::JsonOut line;
            line["frame"] = frame;
            line["module"] = meter.module->name;
            line["voice"] = meter.voice;
            line["type"] = type;
            return line;
        };
        // Left unset on purpose: it is read only after a Take that returned true.
        float value;
        if (auto* scope = dynamic_cast<ug_scope*>(meter.module)) {
            // Held on the heap, which keeps a whole capture off the stack; the spectrum below is
            // treated the same way.
            auto capture = std::make_unique<ug_scope::Capture>();
            if (scope->feed().Take(*capture)) {
                host::JsonOut line = head("scope");
                line["start"] = capture->start;
                line["triggered"] = capture->triggered;
                line["a"] = Numbers(capture->a);
                line["b"] = Numbers(capture->b);
                Put(out, line);
            }
        } else if (auto* analyser = dynamic_cast<ug_freq_anal*>(meter.module)) {
            auto spectrum = std::make_unique<ug_freq_anal::Spectrum>();
            if (analyser->feed().Take(*spectrum)) {
                host::JsonOut line = head("spectrum");
                line["scale"] = spectrum->frequency_scale;
                line["end"] = spectrum->end;
                line["bands"] = Numbers(spectrum->bands);
                line["bins"] = Numbers(spectrum->bins);
                Put(out, line);
            }
        } else if (auto* peak = dynamic_cast<ug_peak_meter*>(meter.module)) {
            if (peak->feed().Take(value)) {
                host::JsonOut line = head("peak_meter");
                line["value"] = value;
                Put(out, line);
            }
        } else if (auto* led = dynamic_cast<ug_led*>(meter.module)) {
            if (led->feed().Take(value)) {
                host::JsonOut line = head("led");
                line["value"] = value;
                Put(out, line);
            }
        } else if (auto* volts = dynamic_cast<ug_volt_meter*>(meter.module)) {
            if (volts->feed().Take(value)) {
                host::JsonOut line = head("volt_meter");
                line["value"] = value;
                line["text"] = ug_volt_meter::VoltMeterText(value, volts->ac_rms());
                Put(out, line);
            }
        } else if (auto* monitor = dynamic_cast<ug_monitor*>(meter.module)) {
            // A monitor can have logged several lines since the last call, so the log is read
            // until it is empty. The other feeds are asked once per call.
            for (std::string text; monitor->log().Take(text);) {
                host::JsonOut line = head("monitor");
                line["line"] = text;
                Put(out, line);
            }
        }
    }
}

}  // namespace

// Returns false with the reason in *error, which stays untouched on success. The order of the
// locals matters: cleanup is declared before the effect and so destroyed after it, and on each
// early return the folder is removed only once the effect is gone.
bool CaptureMeters(const platform::Bytes& document, const host::RenderOptions& options,
                   const std::filesystem::path& out_path, std::string* error) {
    // The effect reads NAME.dat beside its library file, here imaginary.
    std::error_code ec;
    // The random number keeps runs at the same time out of each other's folders.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path(ec) / ("tonelathe-meters-" + std::to_string(std::random_device()()));
    // ec still holds the result of the temporary path and must be tested before the next call
    // overwrites it. create_directories also returns false for a folder that already exists, so
    // one that is in use is never shared.
    if (ec || !std::filesystem::create_directories(folder, ec)) {
        *error = "cannot make a temporary folder";
        return false;
    }
    struct Cleanup {
        std::filesystem::path folder;
        ~Cleanup() {
            // The error_code form does not report a failed removal by an exception, which must not
            // leave a destructor.
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } cleanup{folder};
    {
        // The braces around this stream close the file, and so flush it, before the effect is
        // built and reads it.
        std::ofstream data(folder / "Meters.dat", std::ios::binary | std::ios::trunc);
        data.write(reinterpret_cast<const char*>(document.data()), std::streamsize(document.size()));
        if (!data) {
            *error = "cannot write the patch into " + folder.string();
            return false;
        }
    }
    // Starts as true, so a constructor that never clears it counts as failed.
    bool failed = true;
    auto effect = std::make_unique<shell::TlVst>(&QuietHost, folder / "Meters.lib", &failed);
    if (failed) {
        *error = "the plug-in cannot play the patch";
        return false;
    }
    std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
    if (!out) {
        *error = "cannot write " + out_path.string();
        return false;
    }

    vst2::AEffect* fx = effect->getAeffect();
    const int32_t block = options.block_size;
    // The length in frames, rounded to the nearest: 2 s at 44100 Hz gives 88200.
    const int64_t total = std::llround(options.seconds * options.sample_rate);
    const int32_t n_in = std::max(fx->numInputs, 0), n_out = std::max(fx->numOutputs, 0);
    std::vector<host::StampedMidi> events = options.events;
    // The block loop moves through events and writes with a single index each and needs both in
    // time order. The stable sort keeps entries of the same frame as they were given, so a
    // note-off placed before a note-on stays before it.
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });
    std::vector<host::ParameterWrite> writes = options.parameters;
    std::stable_sort(writes.begin(), writes.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });

    // Rate, block size, program and early parameters are all set before effMainsChanged switches
    // the effect on.
    fx->dispatcher(fx, vst2::effSetSampleRate, 0, 0, nullptr, float(options.sample_rate));
    fx->dispatcher(fx, vst2::effSetBlockSize, 0, block, nullptr, 0.0f);
    if (options.program >= 0) fx->dispatcher(fx, vst2::effSetProgram, 0, options.program, nullptr, 0.0f);
    size_t next_write = 0;
    // Writes with a negative frame belong to the setup and are applied before playing starts.
    // next_write then stands at the first one for the block loop.
    for (; next_write < writes.size() && writes[next_write].frame < 0; ++next_write)
        fx->setParameter(fx, writes[next_write].index, writes[next_write].value);
    fx->dispatcher(fx, vst2::effMainsChanged, 0, 1, nullptr, 0.0f);
    // Fetched only after the effect is switched on, and null when it has no engine to play the
    // patch.
    SoundEngine* engine = effect->application().engine();
    if (!engine) {
        *error = "the plug-in built no engine for the patch";
        return false;
    }
    std::vector<Meter> meters;
    Gather(engine->root(), meters);

    const std::vector<float> silence(static_cast<size_t>(block), 0.0f);
    std::vector<std::vector<float>> in_buf(static_cast<size_t>(n_in), silence);
    std::vector<std::vector<float>> out_buf(static_cast<size_t>(n_out), silence);
    // One entry more than there are channels, so data() has an element to point at even when the
    // plug-in has no inputs or outputs.
    std::vector<float*> in_ptr(size_t(n_in) + 1), out_ptr(size_t(n_out) + 1);
    vsthost::MidiEventList list;
    size_t next_event = 0;
    for (int64_t start = 0; start < total; start += block) {
        // The last block may be shorter: 88200 frames in blocks of 512 make 172 full blocks and
        // one of 136.
        const int32_t n = int32_t(std::min<int64_t>(block, total - start));
        // setParameter carries no position, so a write takes effect at the start of the block that
        // holds its frame: with blocks of 512, frame 700 is applied at 512.
        for (; next_write < writes.size() && writes[next_write].frame < start + n; ++next_write)
            fx->setParameter(fx, writes[next_write].index, writes[next_write].value);
        list.Clear();
        // Events keep their place inside the block: frame 700 in the block from 512 gets offset
        // 188. Negative frames are moved to offset 0, and events at or after the end are not sent.
        while (next_event < events.size() && events[next_event].frame < start + n) {
            const host::StampedMidi& e = events[next_event++];
            list.Add(int32_t(std::max<int64_t>(e.frame - start, 0)), e.data[0], e.data[1], e.data[2]);
        }
        if (!list.empty()) fx->dispatcher(fx, vst2::effProcessEvents, 0, 0, list.get(), 0.0f);
        for (int32_t c = 0; c < n_in; ++c) {
            // Cleared for each block, so that an input that is missing or has run out gives
            // silence and not the samples of the block before.
            std::fill(in_buf[size_t(c)].begin(), in_buf[size_t(c)].end(), 0.f);
            if (options.input && !options.input->channels.empty()) {
                // Input channels are reused in turn when the plug-in has more of them: a mono file
                // feeds both sides of a stereo input.
                const auto& src = options.input->channels[size_t(c) % options.input->channels.size()];
                for (int32_t i = 0; i < n && start + i < int64_t(src.size()); ++i) in_buf[size_t(c)][size_t(i)] = src[size_t(start + i)];
            }
            in_ptr[size_t(c)] = in_buf[size_t(c)].data();
        }
        for (int32_t c = 0; c < n_out; ++c) out_ptr[size_t(c)] = out_buf[size_t(c)].data();
        fx->processReplacing(fx, in_ptr.data(), out_ptr.data(), n);
        // Before the plug-in's idle, whose panel refresh would take them.
        TakeFeeds(meters, start + n, out);
        fx->dispatcher(fx, vst2::effIdle, 0, 0, nullptr, 0.0f);
    }
    fx->dispatcher(fx, vst2::effMainsChanged, 0, 0, nullptr, 0.0f);
    // From here on the pointers in meters lead nowhere, so feeds can no longer be taken.
    effect.reset();
    // A stream keeps its error state, so one test here covers a failure in any of the lines
    // written before.
    if (!out) {
        *error = "cannot write " + out_path.string();
        return false;
    }
    return true;
}

}  // namespace tl::cli
