/*
 * Renders a hosted plug-in block by block into memory, and turns the text forms of notes, events
 * and parameter writes into the structures the renderer takes. The parsers append or fill
 * StampedMidi and ParameterWrite values; they need not be ordered, because Render sorts its own
 * copies before it starts. Render then configures the plug-in, resumes it, feeds each block its
 * writes, events and input, collects audio, MIDI and automation, and suspends it. One frame count
 * from the start of the render is the shared clock of all these lists.
 */
#include "tools/host/render_session.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "tools/host/json.h"

namespace tl::host {

bool Render(vsthost::HostedPlugin& plugin, const RenderOptions& options, RenderResult* result, std::string* error) {
    // The negated comparisons also reject NaN. A length of 0 passes and gives an empty render.
    if (options.block_size < 1 || !(options.sample_rate > 0) || !(options.seconds >= 0)) {
        if (error) *error = "block size, rate and length must be positive";
        return false;
    }
    vst2::AEffect* fx = plugin.effect();
    // 2 seconds at 44100 Hz give 88200 frames: with blocks of 512 that is 172 full blocks and a
    // last one of 136.
    const int64_t total = std::llround(options.seconds * options.sample_rate);
    const int32_t n_in = std::max(fx->numInputs, 0), n_out = std::max(fx->numOutputs, 0);

    // The sort is stable so that a note-on and note-off on the same frame keep the order in which
    // they were added.
    std::vector<StampedMidi> events = options.events;
    std::stable_sort(events.begin(), events.end(),
                     [](const StampedMidi& a, const StampedMidi& b) { return a.frame < b.frame; });

    std::vector<ParameterWrite> writes = options.parameters;
    std::stable_sort(writes.begin(), writes.end(),
                     [](const ParameterWrite& a, const ParameterWrite& b) { return a.frame < b.frame; });
    // Cleared before the hook goes in, since loading a state or a program may already report
    // automation, which belongs to this render.
    result->automation.clear();
    // Automation reported during setup is filed under block -1; the loop then counts from 0.
    int64_t block = -1;
    // The hook refers to the local block counter and to result, so the caller's own handler must
    // be back in place before this function returns.
    auto previous_automate = std::move(plugin.on_automate);
    plugin.on_automate = [&](int32_t index, float value) { result->automation.push_back({block, index, value}); };

    plugin.sample_rate = options.sample_rate;
    plugin.block_size = options.block_size;
    plugin.Dispatch(vst2::effSetSampleRate, 0, 0, nullptr, float(options.sample_rate));
    plugin.Dispatch(vst2::effSetBlockSize, 0, options.block_size);
    // The order decides who wins: the state comes first, the program is chosen within it, and the
    // parameter writes with a negative frame go on top of both, all before resume.
    if (options.state)
        plugin.Dispatch(vst2::effSetChunk, options.preset ? 1 : 0, intptr_t(options.state->size()),
                        const_cast<uint8_t*>(options.state->data()));
    if (options.program >= 0) plugin.Dispatch(vst2::effSetProgram, 0, options.program);
    size_t next_write = 0;
    for (; next_write < writes.size() && writes[next_write].frame < 0; ++next_write)
        plugin.SetParameter(writes[next_write].index, writes[next_write].value);
    plugin.Dispatch(vst2::effMainsChanged, 0, 1);
    plugin.Dispatch(vst2::effStartProcess);

    result->audio.sample_rate = uint32_t(std::lround(options.sample_rate));
    // Full length and silent from the start, so each block only has to copy itself to its offset.
    // An early stop trims it.
    result->audio.channels.assign(size_t(n_out), std::vector<float>(size_t(total), 0.f));
    result->midi_out.clear();
    result->events_dropped = 0;
    result->stopped = false;

    std::vector<std::vector<float>> in_buf(size_t(n_in), std::vector<float>(size_t(options.block_size)));
    std::vector<std::vector<float>> out_buf(size_t(n_out), std::vector<float>(size_t(options.block_size)));
    // One spare entry keeps data() a real array when the plug-in has no inputs or no outputs; the
    // spare stays null.
    std::vector<float*> in_ptr(size_t(n_in) + 1), out_ptr(size_t(n_out) + 1);
    const bool replacing = fx->flags & vst2::effFlagsCanReplacing;
    vsthost::MidiEventList list;
    size_t next_event = 0;

    block = 0;
    for (int64_t start = 0; start < total; start += options.block_size, ++block) {
        const int32_t n = int32_t(std::min<int64_t>(options.block_size, total - start));
        // Writes have block resolution: with blocks of 512, a write at frame 700 is made before
        // the block starting at 512. Writes from the end of the render onward are not made.
        for (; next_write < writes.size() && writes[next_write].frame < start + n; ++next_write)
            plugin.SetParameter(writes[next_write].index, writes[next_write].value);
        list.Clear();
        // Events keep their exact place inside the block. Frame 700 in the block starting at 512
        // becomes offset 188, while a negative frame is raised to offset 0 of the first block.
        while (next_event < events.size() && events[next_event].frame < start + n) {
            const StampedMidi& e = events[next_event++];
            list.Add(int32_t(std::max<int64_t>(e.frame - start, 0)), e.data[0], e.data[1], e.data[2]);
        }
        if (!list.empty()) plugin.Dispatch(vst2::effProcessEvents, 0, 0, list.get());

        for (int32_t c = 0; c < n_in; ++c) {
            std::fill(in_buf[c].begin(), in_buf[c].end(), 0.f);
            // Input is matched by frame number alone, without resampling. A mono input feeds every
            // plug-in input, and past its end the buffer keeps the silence filled in above.
            if (options.input && !options.input->channels.empty()) {
                const auto& src = options.input->channels[size_t(c) % options.input->channels.size()];
                for (int32_t i = 0; i < n && start + i < int64_t(src.size()); ++i) in_buf[c][i] = src[size_t(start + i)];
            }
            in_ptr[c] = in_buf[c].data();
        }
        for (int32_t c = 0; c < n_out; ++c) {
            // Cleared each time because the non-replacing process call adds to the buffer; old
            // samples would otherwise sound again.
            std::fill(out_buf[c].begin(), out_buf[c].end(), 0.f);
            out_ptr[c] = out_buf[c].data();
        }
        plugin.time_info.samplePos = double(start);
        plugin.time_info.flags |= vst2::kVstTransportPlaying;
        // The plug-in's list keeps growing over the blocks, so only what Process appends after
        // this mark is copied to the result.
        size_t midi_before = plugin.midi_out.size();
        plugin.Process(in_ptr.data(), out_ptr.data(), n, replacing);
        for (int32_t c = 0; c < n_out; ++c)
            std::copy(out_buf[c].begin(), out_buf[c].begin() + n, result->audio.channels[c].begin() + start);
        for (size_t k = midi_before; k < plugin.midi_out.size(); ++k) {
            const auto& m = plugin.midi_out[k];
            result->midi_out.push_back(
                {start + m.delta_frames, block, m.delta_frames, {m.data[0], m.data[1], m.data[2]}});
        }
        // Between blocks the host's user-interface side idles: the plug-in
        // reports what changed inside it.
        plugin.Dispatch(vst2::effIdle);
        if (options.on_block) options.on_block(start + n, total);
        // The query is sent only when until_stop is set. The block that raised the stop is kept
        // whole, so the audio is cut at its end and not at the exact frame.
        if (options.until_stop && plugin.Dispatch(vst2::effVendorSpecific, vst2::kTonelatheStopQuery) == 1) {
            for (auto& channel : result->audio.channels) channel.resize(size_t(start + n));
            result->stopped = true;
            // The break skips the loop's own increment; this keeps the counter one past the last
            // block for automation reported during shutdown.
            ++block;
            break;
        }
    }
    // Events are taken in frame order, so those left are the ones from the end of the render
    // onward, including an end brought forward by a stop.
    result->events_dropped = events.size() - next_event;
    plugin.Dispatch(vst2::effStopProcess);
    plugin.Dispatch(vst2::effMainsChanged, 0, 0);
    if (options.save_state) result->state = plugin.GetChunk(options.preset);
    plugin.on_automate = std::move(previous_automate);
    return true;
}

namespace {

// Leaves key untouched on a false return. The std::stoi calls can throw on text without digits or
// out of range; ParseNoteSpec catches that, and another caller would have to as well.
bool ParseKey(const std::string& text, int* key) {
    if (text.empty()) return false;
    if (std::isdigit(uint8_t(text[0]))) {
        size_t used = 0;
        int v = std::stoi(text, &used);
        if (used != text.size() || v < 0 || v > 127) return false;
        *key = v;
        return true;
    }
    static const int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    char letter = char(std::toupper(uint8_t(text[0])));
    if (letter < 'A' || letter > 'G') return false;
    int semitone = kSemitone[letter - 'A'];
    size_t i = 1;
    if (i < text.size() && text[i] == '#') ++semitone, ++i;
    else if (i < text.size() && text[i] == 'b') --semitone, ++i;
    if (i >= text.size()) return false;
    size_t used = 0;
    int octave = std::stoi(text.substr(i), &used);
    if (i + used != text.size()) return false;
    // C4 is (4 + 1) * 12 + 0 = 60 and Bb2 is 3 * 12 + 11 - 1 = 46. Accidentals may cross the
    // octave: Cb4 is 59. The range runs from C-1 (0) to G9 (127).
    int v = (octave + 1) * 12 + semitone;
    if (v < 0 || v > 127) return false;
    *key = v;
    return true;
}

}  // namespace

bool ParseNoteSpec(const std::string& spec, double sample_rate, std::vector<StampedMidi>* events, std::string* error) {
    auto fail = [&] {
        if (error) *error = "bad note '" + spec + "' (expected KEY@SECONDS[+LENGTH][:VELOCITY])";
        return false;
    };
    try {
        size_t at = spec.find('@');
        if (at == std::string::npos) return fail();
        int key;
        if (!ParseKey(spec.substr(0, at), &key)) return fail();
        std::string rest = spec.substr(at + 1);
        int velocity = 100;
        if (size_t colon = rest.find(':'); colon != std::string::npos) {
            velocity = std::stoi(rest.substr(colon + 1));
            rest.resize(colon);
            // Velocity 0 is refused because a MIDI note-on with velocity 0 means note-off.
            if (velocity < 1 || velocity > 127) return fail();
        }
        // Negative stands for no length given, in which case no note-off is added.
        double length = -1;
        if (size_t plus = rest.find('+'); plus != std::string::npos) {
            length = std::stod(rest.substr(plus + 1));
            rest.resize(plus);
            if (!(length >= 0)) return fail();
        }
        double start = std::stod(rest);
        if (!(start >= 0)) return fail();
        int64_t on = std::llround(start * sample_rate);
        events->push_back({on, {0x90, uint8_t(key), uint8_t(velocity)}});
        if (length >= 0) events->push_back({on + std::llround(length * sample_rate), {0x80, uint8_t(key), 0}});
        return true;
    } catch (const std::exception&) {
        return fail();
    }
}

namespace {

// nlohmann's reason without its "[json.exception...] parse error at line 1, " lead.
std::string ParseReason(const nlohmann::json::parse_error& e) {
    std::string why = e.what();
    if (const size_t at = why.find("] "); at != std::string::npos) why.erase(0, at + 2);
    if (why.rfind("parse error at line 1, ", 0) == 0) why.erase(0, 23);
    return why;
}

// A whole, non-negative number that fits: 12 and 12.0 are, 12.5 and -1 are not.
bool WholeNumber(const nlohmann::json& v, int64_t highest, int64_t* out) {
    if (v.is_number_integer()) {
        // Unsigned values are compared as uint64_t first, since one above INT64_MAX would turn
        // negative in the signed read.
        if (v.is_number_unsigned() ? v.get<uint64_t>() > uint64_t(highest) : (v.get<int64_t>() < 0 || v.get<int64_t>() > highest))
            return false;
        *out = v.get<int64_t>();
        return true;
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // NaN fails the range test. The bound is itself rounded to double, so highest must stay
        // well below INT64_MAX for the cast to fit; INT64_MAX / 2 rounds to 2^62, which does.
        if (!(d >= 0 && d <= double(highest)) || d != std::floor(d)) return false;
        *out = int64_t(d);
        return true;
    }
    return false;
}

}  // namespace

// Appends line by line, so events from the lines before a bad one remain in the list when it
// fails. Blank lines still count towards the reported number.
bool ParseEventLines(const std::string& text, std::vector<StampedMidi>* events, std::string* error) {
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        auto fail = [&](const std::string& why) {
            if (error) *error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        nlohmann::json value;
        try {
            value = nlohmann::json::parse(line);
        } catch (const nlohmann::json::parse_error& e) {
            return fail("not JSON: " + ParseReason(e));
        }
        if (!value.is_object()) return fail("wants an object {\"frame\": F, \"data\": [status, data1, data2]}");
        const auto frame = value.find("frame");
        const auto data = value.find("data");
        if (frame == value.end() || data == value.end()) return fail("needs \"frame\" and \"data\"");
        StampedMidi e{0, {0, 0, 0}};
        if (!WholeNumber(*frame, INT64_MAX / 2, &e.frame)) return fail("\"frame\" must be a whole number from 0");
        if (!data->is_array() || data->empty() || data->size() > 3)
            return fail("\"data\" must be an array of one to three bytes");
        for (size_t i = 0; i < data->size(); ++i) {
            int64_t byte = 0;
            if (!WholeNumber((*data)[i], 255, &byte)) return fail("\"data\" holds a value that is not a byte (0 to 255)");
            e.data[i] = uint8_t(byte);
        }
        // There is no running status: every line carries its own status byte. Data bytes that are
        // not given stay 0.
        if (!(e.data[0] & 0x80)) return fail("\"data\" must start with a status byte (128 to 255)");
        events->push_back(e);
    }
    return true;
}

// The frame and data fields are the ones ParseEventLines reads; it ignores block and delta.
std::string FormatEventLine(const HostMidiOut& e) {
    JsonOut o;
    o["frame"] = e.frame;
    o["block"] = e.block;
    o["delta"] = e.delta;
    o["data"] = {e.data[0], e.data[1], e.data[2]};
    return JsonLine(o);
}

// 3=0.5@1000 gives index 3, value 0.5, frame 1000. Without the @ part the frame stays -1, which
// Render takes as before resume. On failure write is left alone.
bool ParseParameterWrite(const std::string& spec, ParameterWrite* write, std::string* error) {
    const char* p = spec.data();
    const char* end = p + spec.size();
    auto fail = [&] {
        if (error) *error = "--param wants INDEX=VALUE[@FRAME], not \"" + spec + "\"";
        return false;
    };
    int32_t index = 0;
    auto r = std::from_chars(p, end, index);
    if (r.ec != std::errc() || r.ptr == end || *r.ptr != '=' || index < 0) return fail();
    float value = 0;
    r = std::from_chars(r.ptr + 1, end, value);
    // The value must lie from 0 to 1, and the negated test also turns away NaN.
    if (r.ec != std::errc() || !(value >= 0.f && value <= 1.f)) return fail();
    int64_t frame = -1;
    if (r.ptr != end) {
        if (*r.ptr != '@') return fail();
        r = std::from_chars(r.ptr + 1, end, frame);
        if (r.ec != std::errc() || r.ptr != end || frame < 0) return fail();
    }
    *write = {index, value, frame};
    return true;
}

}  // namespace tl::host
