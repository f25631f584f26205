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
#include "tools/tonelathe/audio_out.h"
#include "tools/tonelathe/command.h"
#include "tools/tonelathe/meter_capture.h"
#include "tools/tonelathe/plugin_source.h"

namespace tl::cli {
namespace {

// Leaves *text alone when the file cannot be opened. An empty file succeeds and gives an empty
// text, since only the opening is tested. Binary mode keeps line ends as they are.
bool ReadText(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

}  // namespace

// Works in stages: parse every option, turn the specs and files into RenderOptions, load the
// plug-in and check the indexes against it, render, write the outputs, report, and last replay for
// the meters. What can be refused without the plug-in is refused before it is loaded. Wrong
// arguments throw UsageError; other failures return 1.
int RunRender(const Args& args) {
    std::string patch, out, midi, input, events_in, events_out, plugin_lib, state_in, state_out, meters;
    std::vector<std::string> param_specs;
    std::vector<std::string> notes;
    // Stays empty without --format, and then the name of OUT decides.
    std::optional<AudioFormat> format;
    bool quiet = false;
    host::RenderOptions options;
    // A repeated option replaces its earlier value, except --note and --param, which add up. Notes
    // and parameters are only collected here as text and parsed after the loop.
    for (ArgCursor a(args); !a.Done();) {
        if (a.Option("-o")) out = a.Value();
        else if (a.Option("--format")) {
            AudioFormat f;
            const std::string& text = a.Value();
            if (!ParseAudioFormat(text, &f)) throw UsageError("--format wants 16, 24, float or flac, not '" + text + "'");
            format = f;
        }
        else if (a.Option("--seconds")) options.seconds = a.NumberValue();
        else if (a.Option("--rate")) options.sample_rate = a.NumberValue();
        else if (a.Option("--block")) options.block_size = int32_t(a.IntegerValue(1, 1 << 20));
        else if (a.Option("--midi")) midi = a.Value();
        else if (a.Option("--note")) notes.push_back(a.Value());
        else if (a.Option("--input")) input = a.Value();
        else if (a.Option("--events-in")) events_in = a.Value();
        else if (a.Option("--events-out")) events_out = a.Value();
        else if (a.Option("--plugin")) plugin_lib = a.Value();
        else if (a.Option("--param")) param_specs.push_back(a.Value());
        else if (a.Option("--program")) options.program = int32_t(a.IntegerValue(0, INT32_MAX));
        else if (a.Option("--state")) state_in = a.Value();
        else if (a.Option("--save-state")) state_out = a.Value();
        else if (a.Option("--preset")) options.preset = true;
        else if (a.Option("--meters")) meters = a.Value();
        else if (a.Option("--until-stop")) options.until_stop = true;
        else if (a.Option("--quiet")) quiet = true;
        else a.Positional(&patch, "PATCH");
    }
    if (patch.empty() || out.empty()) throw UsageError("render wants PATCH and -o OUT");
    // The comparisons are negated so that NaN is refused too: NaN >= 1 is false, and its negation
    // true.
    if (!(options.sample_rate >= 1) || !(options.seconds >= 0))
        throw UsageError("--rate must be positive and --seconds not negative");
    const AudioFormat out_format = format ? *format : AudioFormatFor(out);
    // Asked before the render, so a missing encoder does not cost the time of a whole one.
    if (out_format == AudioFormat::kFlac && !FlacAvailable())
        return Fail("render", "this tonelathe was built without FLAC (libsndfile); write WAVE with --format 16, 24 or float");

    std::string error;
    // Parsed only now because a note's times need the sample rate, and --rate may stand after
    // --note on the command line.
    for (const auto& n : notes)
        if (!host::ParseNoteSpec(n, options.sample_rate, &options.events, &error)) return Fail("render", error);
    if (!midi.empty()) {
        std::vector<host::TimedMidi> timed;
        if (!host::ReadMidiFile(midi, &timed, &error)) return Fail("render", error);
        // Seconds become the nearest frame: 0.5 s at 44100 Hz is frame 22050. Notes, MIDI file and
        // event lines are appended one after another, so options.events is not in time order
        // across the three.
        for (const auto& t : timed)
            options.events.push_back({std::llround(t.seconds * options.sample_rate), {t.data[0], t.data[1], t.data[2]}});
    }
    if (!events_in.empty()) {
        std::string text;
        if (!ReadText(events_in, &text)) return Fail("render", "cannot read " + events_in);
        if (!host::ParseEventLines(text, &options.events, &error)) return Fail("render", events_in + ": " + error);
    }
    // Only the form of a spec is judged here; whether the index exists is checked once the plug-in
    // is loaded.
    for (const auto& spec : param_specs) {
        host::ParameterWrite write;
        if (!host::ParseParameterWrite(spec, &write, &error)) return Fail("render", error);
        options.parameters.push_back(write);
    }
    // options.state will point at this local, so it has to live until the last use of options, as
    // does input_audio for options.input.
    std::optional<platform::Bytes> state;
    if (!state_in.empty()) {
        state = platform::ReadWholeFile(state_in);
        if (!state) return Fail("render", "cannot read " + state_in);
        options.state = &*state;
    }
    options.save_state = !state_out.empty();
    host::AudioBuffer input_audio;
    if (!input.empty()) {
        if (!host::ReadWav(input, &input_audio, &error)) return Fail("render", error);
        options.input = &input_audio;
    }

    // The meters replay the patch document in the tool itself.
    std::optional<platform::Bytes> meter_document;
    // PatchDocument runs only when --meters is given, and before the render, so a patch without a
    // usable document fails early.
    if (!meters.empty() && !(meter_document = PatchDocument(patch, &error))) return Fail("render", error);

    auto plugin = LoadPluginFor(patch, plugin_lib, &error);
    if (!plugin) return Fail("render", error);
    // Indexes count from 0: with 10 parameters, 9 is the last one accepted. The program number
    // below follows the same rule.
    for (const auto& w : options.parameters)
        if (w.index >= plugin->effect()->numParams)
            return Fail("render", "--param " + std::to_string(w.index) + ": the plug-in has " +
                        std::to_string(plugin->effect()->numParams) + " parameter(s)");
    if (options.program >= plugin->effect()->numPrograms)
        return Fail("render", "--program " + std::to_string(options.program) + ": the plug-in has " +
                    std::to_string(plugin->effect()->numPrograms) + " program(s)");
    host::RenderResult result;
    // The progress line appears only on a terminal and without --quiet, which keeps it out of
    // redirected output.
    RenderProgress progress(!quiet && platform::StandardErrorIsTerminal(), options.sample_rate);
    options.on_block = [&progress](int64_t done, int64_t total) { progress.Update(done, total); };
    const bool rendered = host::Render(*plugin, options, &result, &error);
    // The callback refers to the local progress line. It is dropped once the render is over
    // because the same options go on to CaptureMeters.
    options.on_block = nullptr;
    // Finished on failure as well, before Fail prints its message to the same stream.
    progress.Finish();
    if (!rendered) return Fail("render", error);
    if (result.audio.channels.empty()) return Fail("render", "the plug-in has no outputs");
    // The audio is written before the plug-in's messages and the sample check are looked at, so
    // OUT exists even when those fail the command.
    if (!WriteAudio(out, result.audio, out_format, &error)) return Fail("render", error);
    if (!events_out.empty()) {
        std::ofstream eo(events_out, std::ios::binary | std::ios::trunc);
        for (const auto& e : result.midi_out) eo << host::FormatEventLine(e) << '\n';
        if (!eo) return Fail("render", "cannot write " + events_out);
    }

    if (!state_out.empty()) {
        // Tested before the file is opened, because opening truncates it; an existing state file
        // survives a plug-in that gave nothing.
        if (result.state.empty()) return Fail("render", "the plug-in gave no state");
        std::ofstream so(state_out, std::ios::binary | std::ios::trunc);
        so.write(reinterpret_cast<const char*>(result.state.data()), std::streamsize(result.state.size()));
        if (!so) return Fail("render", "cannot write " + state_out);
    }

    // What the plug-in showed its user (a refused engine, say) fails the render.
    for (const std::string& text : plugin->messages) Say("render", "the plug-in says: " + text);
    // Ends without figures or meters, but the files written above stay.
    if (!plugin->messages.empty()) return 1;

    auto figures = host::Analyse(result.audio.channels, options.sample_rate);
    std::printf("wrote %s: %zu channel(s), %zu frames at %u Hz\n", out.c_str(), result.audio.channels.size(),
                result.audio.frames(), result.audio.sample_rate);
    // A peak of 0.5 reads as 20 * log10(0.5), about -6.02 dBFS. Silence has no logarithm and is
    // shown as minus infinity.
    std::printf("peak %.6f (%.2f dBFS), RMS %.6f, strongest frequency %.2f Hz\n", figures.peak,
                figures.peak > 0 ? 20 * std::log10(figures.peak) : -INFINITY, figures.rms, figures.strongest_hz);
    if (result.stopped) std::printf("the patch asked to stop after %zu frames\n", result.audio.frames());
    if (!result.midi_out.empty()) std::printf("MIDI from the plug-in: %zu event(s)\n", result.midi_out.size());
    if (!result.automation.empty())
        std::printf("automation from the plug-in: %zu change(s)\n", result.automation.size());
    if (!state_out.empty())
        std::printf("state %s: %zu bytes (%s)\n", state_out.c_str(), result.state.size(), options.preset ? "preset" : "bank");
    // Dropped events are only reported; they do not change the exit code.
    if (result.events_dropped)
        Say("render", std::to_string(result.events_dropped) + " event(s) after the end were not sent");
    // Comes after the figures, so these are still printed for a broken output, but no meters are
    // captured from it.
    if (!figures.finite) return Fail("render", "the output holds NaN or infinite samples");
    // Plays the patch a second time with the same options, so it waits until the first render has
    // passed every check. The document is present here: the test before the plug-in was loaded
    // returned otherwise.
    if (!meters.empty()) {
        if (!CaptureMeters(*meter_document, options, meters, &error)) return Fail("render", error);
        std::printf("meters: %s\n", meters.c_str());
    }
    return 0;
}

}  // namespace tl::cli
