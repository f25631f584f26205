// libFuzzer target: any bytes read as a SoundFont bank must load or be
// refused, never crash or read outside what was read. A loaded bank is then
// played: every preset, a spread of keys and velocities, through loops and
// their release, with the interpolation reading around every position.
// Then the same bytes, as a document's embedded file, go to the modules that
// play banks, in a small engine: a "Soundfont Player" of four voices gets
// bank selects, program changes and more notes than voices (stolen voices,
// a key restarted, pitch bend, drums on channel 10, a preset changed under
// sounding notes), and a "Soundfont Oscillator" is gated four times while
// its pitch sweeps every key. Every output sample must be finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/archive/archive_reader.h"
#include "dsp/samples/sample_reader.h"
#include "dsp/samples/soundfont_bank.h"
#include "dsp/samples/soundfont_file.h"
#include "dsp/tables/named_tables.h"
#include "tests/fuzz/fuzz_engine_support.h"
#include "tests/support/engine_rig.h"

namespace {

using tl::fuzz::FiniteCheck;
using tl::fuzz::OneFile;

constexpr int32_t kHostBlock = 256;
constexpr int32_t kSamples = 8 * kHostBlock;

void PlayDirectly(const tl::dsp::SoundFontFile& file, const std::shared_ptr<const tl::dsp::SoundFontFile>& shared) {
    tl::dsp::SoundFontBank bank({shared});
    const float* kernel = tl::dsp::SincInterpolationKernel().data.data();
    float w[8];
    volatile float sink = 0.0f;
    size_t presets = 0;
    for (const tl::dsp::SfPresetHeader& p : file.presets()) {
        if (++presets > 32) break;
        (void)file.PresetStatus(p.bank, p.preset);
        (void)file.BankIsEmpty(p.bank);
        bank.SelectBank(0, p.bank);
        bank.SelectPreset(0, p.preset);
        for (int32_t key = 0; key < 128; key += 19) {
            for (int32_t velocity : {1, 64, 127}) {
                tl::dsp::SampleReader reader;
                if (reader.Start(bank, 0, key, velocity) != tl::dsp::SampleReader::StartResult::kStarted) continue;
                reader.SetIncrement(tl::dsp::SampleReader::IncrementFor(double(key) / 7.0 + 0.01));
                for (int i = 0; i < 600 && reader.Advance(i > 400); ++i) {
                    reader.Weights(kernel, w);
                    sink = sink + reader.ReadPrimary(w) + (reader.stereo() ? reader.ReadSecondary(w) : 0.0f);
                }
            }
        }
    }
}

void PlayInEngine(tl::ModuleRegistry& registry, const tl::dsp::SoundFontFile& file) {
    using tl::test::EngineRig;
    EngineRig rig(registry, kHostBlock, 22050.0f, 2048);
    auto check = [&](tl::ug_base* m, const char* out) {
        EngineRig::Wire(m, out, rig.Make<FiniteCheck>(EngineRig::kSinkSort), 0);
    };

    tl::ug_container* voices = rig.AddVoiceContainer(4);
    tl::ug_base* player = rig.Add("Soundfont Player", -1, voices);
    tl::StoredValues stored;
    stored.texts.assign(2, "fuzz");
    player->TakeStoredValues(stored);
    auto* midi = rig.Make<tl::test::MidiSource>(EngineRig::kSourceSort);
    EngineRig::Wire(midi, 0, player, "MIDI In");
    check(player, "Left Out");
    check(player, "Right Out");

    // Channel 1 on the first preset, channel 2 on the last; the oscillator
    // on the first.
    const auto& presets = file.presets();
    const tl::dsp::SfPresetHeader first = presets.empty() ? tl::dsp::SfPresetHeader{} : presets.front();
    const tl::dsp::SfPresetHeader last = presets.empty() ? tl::dsp::SfPresetHeader{} : presets.back();
    using tl::test::ControllerMsg;
    using tl::test::NoteOffMsg;
    using tl::test::NoteOnMsg;
    using tl::test::ProgramChangeMsg;
    const std::multimap<tl::SampleTime, uint32_t> events = {
        {0, ControllerMsg(0, first.bank & 127)},
        {0, ProgramChangeMsg(first.preset & 127)},
        {0, ControllerMsg(0, last.bank & 127, 1)},
        {0, ProgramChangeMsg(last.preset & 127, 1)},
        {1, NoteOnMsg(60, 100)},
        {40, NoteOnMsg(72, 30, 1)},
        {80, NoteOnMsg(36, 127, 9)},
        {120, NoteOnMsg(48, 64)},
        {160, NoteOnMsg(96, 1)},  // a fifth note: one is stolen
        {200, 0x7F7FE0u},         // bend up all the way
        {240, NoteOnMsg(60, 127)},
        {700, NoteOffMsg(60)},
        {700, NoteOffMsg(72, 1)},
        {700, NoteOffMsg(36, 9)},
        {700, NoteOffMsg(48)},
        {700, NoteOffMsg(96)},
        {1000, NoteOnMsg(0, 127)},
        {1000, NoteOnMsg(127, 127, 1)},
        {1000, NoteOnMsg(64, 90)},
        {1300, ProgramChangeMsg(last.preset & 127)},  // under sounding notes
        {1600, NoteOffMsg(0)},
        {1600, NoteOffMsg(127, 1)},
        {1600, NoteOffMsg(64)},
    };

    tl::ug_base* osc = rig.Add("Soundfont Oscillator");
    EngineRig::Set(osc, "File Name", "fuzz");
    EngineRig::Set(osc, "Bank", std::to_string(first.bank));
    EngineRig::Set(osc, "Patch", std::to_string(first.preset));
    // Rising at keys 0, 48, 87 and 126.
    tl::test::StepSource* gate = rig.Gate(osc, "Gate", 1, 400);
    for (tl::SampleTime t : {700, 1000, 1300, 1700, 1900}) gate->steps.push_back({t, gate->steps.back().second > 0 ? 0.0f : 1.0f});
    std::vector<float> pitch(kSamples);
    for (int32_t i = 0; i < kSamples; ++i) pitch[size_t(i)] = 1.1f * float(i) / float(kSamples) - 0.05f;
    rig.Stream(osc, "Pitch", std::move(pitch));
    check(osc, "Left (mono)");
    check(osc, "Right");

    tl::fuzz::PlayAndDropMessages(rig, kSamples, kHostBlock, midi, events);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<tl::ModuleRegistry> registry = tl::CreateModuleRegistry("", "");
    static OneFile embedded;
    tl::archive::MemorySource source({data, size});
    const auto loaded = tl::dsp::SoundFontFile::Load(source);
    if (!loaded.file) return 0;
    PlayDirectly(*loaded.file, loaded.file);
    // Modules of a bank that gives no preset a sampled zone only stay silent.
    if (loaded.file->max_preset_zones() == 0) return 0;
    embedded.bytes.assign(data, data + size);
    registry->SetEmbeddedFiles(&embedded);
    PlayInEngine(*registry, *loaded.file);
    registry->SetEmbeddedFiles(nullptr);
    return 0;
}
