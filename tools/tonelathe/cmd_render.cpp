// `tonelathe render`: plays notes, MIDI files or stamped events through a
// plug-in, block by block as a host does, and writes what comes out.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/services.h"
#include "tools/host/audio_analysis.h"
#include "tools/host/midi_file.h"
#include "tools/host/render_session.h"
#include "tools/host/wav_file.h"
#include "tools/tonelathe/command.h"
#include "tools/tonelathe/meter_capture.h"
#include "tools/tonelathe/plugin_source.h"

namespace tl::cli {
namespace {

constexpr const char* kUsage =
    "render PATCH -o OUT.wav [--seconds S] [--rate HZ] [--block N] [--midi FILE.mid]\n"
    "         [--note KEY@SECONDS[+LENGTH][:VELOCITY]]... [--input IN.wav]\n"
    "         [--events-in FILE.jsonl] [--events-out FILE.jsonl] [--plugin LIB]\n"
    "         [--param INDEX=VALUE[@FRAME]]... [--program N] [--state FILE] [--save-state FILE] [--preset]\n"
    "         [--meters FILE.jsonl]  (what a document's meters hand their displays)\n"
    "         [--until-stop]   (end when the patch asks to stop, e.g. its MIDI file ended; --seconds is the most)";

int Fail(const std::string& why) {
    std::fprintf(stderr, "tonelathe render: %s\n", why.c_str());
    return 1;
}

bool ReadText(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

int RunRender(const Args& args) {
    std::string patch, out, midi, input, events_in, events_out, plugin_lib, state_in, state_out, meters;
    std::vector<std::string> param_specs;
    std::vector<std::string> notes;
    host::RenderOptions options;
    try {
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            auto value = [&]() -> const std::string& {
                if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
                return args[++i];
            };
            if (a == "-o") out = value();
            else if (a == "--seconds") options.seconds = std::stod(value());
            else if (a == "--rate") options.sample_rate = std::stod(value());
            else if (a == "--block") options.block_size = std::stoi(value());
            else if (a == "--midi") midi = value();
            else if (a == "--note") notes.push_back(value());
            else if (a == "--input") input = value();
            else if (a == "--events-in") events_in = value();
            else if (a == "--events-out") events_out = value();
            else if (a == "--plugin") plugin_lib = value();
            else if (a == "--param") param_specs.push_back(value());
            else if (a == "--program") {
                options.program = std::stoi(value());
                if (options.program < 0) throw std::invalid_argument("--program wants a number from 0");
            }
            else if (a == "--state") state_in = value();
            else if (a == "--save-state") state_out = value();
            else if (a == "--preset") options.preset = true;
            else if (a == "--meters") meters = value();
            else if (a == "--until-stop") options.until_stop = true;
            else if (!a.empty() && a[0] == '-') throw std::invalid_argument("unknown option " + a);
            else if (patch.empty()) patch = a;
            else throw std::invalid_argument("more than one PATCH");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tonelathe render: %s\nusage: tonelathe %s\n", e.what(), kUsage);
        return 2;
    }
    if (patch.empty() || out.empty()) {
        std::fprintf(stderr, "usage: tonelathe %s\n", kUsage);
        return 2;
    }
    if (options.block_size < 1 || !(options.sample_rate >= 1) || !(options.seconds >= 0))
        return Fail("--block, --rate and --seconds must be positive");

    std::string error;
    for (const auto& n : notes)
        if (!host::ParseNoteSpec(n, options.sample_rate, &options.events, &error)) return Fail(error);
    if (!midi.empty()) {
        std::vector<host::TimedMidi> timed;
        if (!host::ReadMidiFile(midi, &timed, &error)) return Fail(error);
        for (const auto& t : timed)
            options.events.push_back({std::llround(t.seconds * options.sample_rate), {t.data[0], t.data[1], t.data[2]}});
    }
    if (!events_in.empty()) {
        std::string text;
        if (!ReadText(events_in, &text)) return Fail("cannot read " + events_in);
        if (!host::ParseEventLines(text, &options.events, &error)) return Fail(events_in + ": " + error);
    }
    for (const auto& spec : param_specs) {
        host::ParameterWrite write;
        if (!host::ParseParameterWrite(spec, &write, &error)) return Fail(error);
        options.parameters.push_back(write);
    }
    std::optional<platform::Bytes> state;
    if (!state_in.empty()) {
        state = platform::ReadWholeFile(state_in);
        if (!state) return Fail("cannot read " + state_in);
        options.state = &*state;
    }
    options.save_state = !state_out.empty();
    host::AudioBuffer input_audio;
    if (!input.empty()) {
        if (!host::ReadWav(input, &input_audio, &error)) return Fail(error);
        options.input = &input_audio;
    }

    auto plugin = LoadPluginFor(patch, plugin_lib, &error);
    if (!plugin) return Fail(error);
    for (const auto& w : options.parameters)
        if (w.index >= plugin->effect()->numParams)
            return Fail("--param " + std::to_string(w.index) + ": the plug-in has " +
                        std::to_string(plugin->effect()->numParams) + " parameter(s)");
    if (options.program >= plugin->effect()->numPrograms)
        return Fail("--program " + std::to_string(options.program) + ": the plug-in has " +
                    std::to_string(plugin->effect()->numPrograms) + " program(s)");
    host::RenderResult result;
    if (!host::Render(*plugin, options, &result, &error)) return Fail(error);
    if (result.audio.channels.empty()) return Fail("the plug-in has no outputs");
    if (!host::WriteFloatWav(out, result.audio, &error)) return Fail(error);
    if (!events_out.empty()) {
        std::ofstream eo(events_out, std::ios::binary | std::ios::trunc);
        for (const auto& e : result.midi_out) eo << host::FormatEventLine(e) << '\n';
        if (!eo) return Fail("cannot write " + events_out);
    }

    if (!state_out.empty()) {
        if (result.state.empty()) return Fail("the plug-in gave no state");
        std::ofstream so(state_out, std::ios::binary | std::ios::trunc);
        so.write(reinterpret_cast<const char*>(result.state.data()), std::streamsize(result.state.size()));
        if (!so) return Fail("cannot write " + state_out);
    }

    // What the plug-in showed its user (a refused engine, say) fails the render.
    for (std::string text : plugin->messages) {
        for (char& c : text)
            if (c == '\n' || c == '\r') c = ' ';
        std::fprintf(stderr, "tonelathe render: the plug-in says: %s\n", text.c_str());
    }
    if (!plugin->messages.empty()) return 1;

    auto figures = host::Analyse(result.audio.channels, options.sample_rate);
    std::printf("wrote %s: %zu channel(s), %zu frames at %u Hz\n", out.c_str(), result.audio.channels.size(),
                result.audio.frames(), result.audio.sample_rate);
    std::printf("peak %.6f (%.2f dBFS), RMS %.6f, strongest frequency %.2f Hz\n", figures.peak,
                figures.peak > 0 ? 20 * std::log10(figures.peak) : -INFINITY, figures.rms, figures.strongest_hz);
    if (result.stopped) std::printf("the patch asked to stop after %zu frames\n", result.audio.frames());
    if (!result.midi_out.empty()) std::printf("MIDI from the plug-in: %zu event(s)\n", result.midi_out.size());
    if (!result.automation.empty())
        std::printf("automation from the plug-in: %zu change(s)\n", result.automation.size());
    if (!state_out.empty())
        std::printf("state %s: %zu bytes (%s)\n", state_out.c_str(), result.state.size(), options.preset ? "preset" : "bank");
    if (result.events_dropped)
        std::fprintf(stderr, "tonelathe render: %zu event(s) after the end were not sent\n", result.events_dropped);
    if (!figures.finite) return Fail("the output holds NaN or infinite samples");
    if (!meters.empty()) {
        if (IsPluginLibrary(patch)) return Fail("--meters needs a patch document, not a library");
        if (!CaptureMeters(patch, options, meters, &error)) return Fail(error);
        std::printf("meters: %s\n", meters.c_str());
    }
    return 0;
}

const Command kRender("render", kUsage, RunRender);

}  // namespace
}  // namespace tl::cli
