// Shared fixtures of the sample suites: the test bank, loading from bytes,
// and running the outside programs the suites compare against.
#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/archive/archive_reader.h"
#include "dsp/samples/soundfont_file.h"
#include "tests/dsp/samples/sf2_writer.h"

namespace tl::test {

inline std::shared_ptr<const dsp::SoundFontFile> LoadBank(const std::vector<uint8_t>& bytes, std::string* error = nullptr) {
    archive::MemorySource source(bytes);
    auto result = dsp::SoundFontFile::Load(source);
    if (error) *error = result.error;
    return result.file;
}

// Output of a shell command (stdout and stderr), or nothing where commands
// cannot be run.
inline std::string RunCommand(const std::string& command, int* status = nullptr) {
#ifdef _WIN32
    if (status) *status = -1;
    return {};
#else
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), p)) > 0) out.append(buffer.data(), n);
    const int s = pclose(p);
    if (status) *status = s;
    return out;
#endif
}

inline bool HaveCommand(const std::string& name) {
#ifdef _WIN32
    return false;
#else
    int status = 0;
    RunCommand("command -v " + name, &status);
    return status == 0;
#endif
}

// FluidSynth's shell run on one bank: the output of `commands`.
inline std::string FluidSynthShell(const std::string& bank_path, const std::string& commands) {
    return RunCommand("printf '" + commands + "\\n' | fluidsynth -n -q -a file -o audio.file.name=/dev/null '" +
                      bank_path + "'");
}

// The presets FluidSynth lists for a bank ("BBB-PPP Name" lines).
inline std::set<std::string> FluidSynthPresets(const std::string& bank_path) {
    std::set<std::string> presets;
    const std::string out = FluidSynthShell(bank_path, "inst 1");
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(at, end - at);
        at = end + 1;
        const size_t start = line.find_first_of("0123456789");
        if (start == std::string::npos) continue;
        line = line.substr(start);
        if (line.size() < 8 || line[3] != '-' || line[7] != ' ') continue;
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        presets.insert(line);
    }
    return presets;
}

// The same listing from our reader.
inline std::set<std::string> OurPresets(const dsp::SoundFontFile& file) {
    std::set<std::string> presets;
    for (const dsp::SfPresetHeader& p : file.presets()) {
        char head[16];
        std::snprintf(head, sizeof head, "%03d-%03d ", p.bank, p.preset);
        std::string line = head + p.name;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        presets.insert(line);
    }
    return presets;
}

// Generator numbers used to mark zones.
enum : uint16_t {
    kAttack = 34,
    kSustain = 37,
    kRelease = 38,
    kInstrument = 41,
    kKeys = 43,
    kVelocities = 44,
    kCoarse = 51,
    kFine = 52,
    kSampleId = 53,
    kModes = 54,
    kRoot = 58,
};

// The test bank. Samples: 0 a sine of 100 samples per period, rooted at A4;
// 1 and 2 a stereo pair (right constant +8000, left constant -8000); 3 a ROM
// sample. Presets (bank 0): 0 "Global" (a global zone's defaults, narrowed to
// keys 40-80), 1 "Overlap", 2 "Stereo" (its zone names the left sample),
// 3 "Rom", 4 "Velocity"; bank 128 preset 0 "Drums" (the sine tuned up an
// octave).
inline Sf2Bank TestBank() {
    Sf2Bank b;
    Sf2Sample sine{"sine", SineData(4410, 100.0)};
    sine.loop_start = 1000;
    sine.loop_end = 4000;
    b.samples.push_back(sine);
    Sf2Sample right{"right", ConstData(2000, 8000)};
    right.type = 2;
    right.link = 2;
    b.samples.push_back(right);
    Sf2Sample left{"left", ConstData(2000, -8000)};
    left.type = 4;
    left.link = 1;
    b.samples.push_back(left);
    Sf2Sample rom{"rom", ConstData(100, 0)};
    rom.type = 0x8001;
    b.samples.push_back(rom);

    b.instruments.push_back({"global", {{{kAttack, 0}, {kCoarse, 3}},
                                        {Range(kKeys, 0, 59), {kSampleId, 0}},
                                        {Range(kKeys, 60, 127), {kAttack, -1200}, {kSampleId, 0}}}});
    b.instruments.push_back({"overlap", {{Range(kKeys, 0, 127), {kFine, 10}, {kSampleId, 0}},
                                         {Range(kKeys, 60, 70), {kFine, 20}, {kSampleId, 0}}}});
    b.instruments.push_back({"stereo", {{{kSampleId, 2}}}});
    b.instruments.push_back({"rom", {{{kSampleId, 3}}}});
    b.instruments.push_back({"velocity", {{Range(kVelocities, 0, 63), {kFine, 1}, {kSampleId, 0}},
                                          {Range(kVelocities, 64, 127), {kFine, 2}, {kSampleId, 0}}}});
    b.instruments.push_back({"drums", {{{kCoarse, 12}, {kSampleId, 0}}}});

    b.presets.push_back({"Global", 0, 0, {{Range(kKeys, 40, 80), {kInstrument, 0}}}});
    b.presets.push_back({"Overlap", 1, 0, {{{kInstrument, 1}}}});
    b.presets.push_back({"Stereo", 2, 0, {{{kInstrument, 2}}}});
    b.presets.push_back({"Rom", 3, 0, {{{kInstrument, 3}}}});
    b.presets.push_back({"Velocity", 4, 0, {{Range(kVelocities, 0, 100), {kInstrument, 4}}}});
    b.presets.push_back({"Drums", 0, 128, {{{kInstrument, 5}}}});
    return b;
}

}  // namespace tl::test
