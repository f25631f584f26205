// libFuzzer target: any bytes read as a SoundFont bank must load or be
// refused, never crash or read outside what was read. A loaded bank is then
// played: every preset, a spread of keys and velocities, through loops and
// their release, with the interpolation reading around every position.
#include <cstddef>
#include <cstdint>

#include "document/archive/archive_reader.h"
#include "dsp/samples/sample_reader.h"
#include "dsp/samples/soundfont_bank.h"
#include "dsp/samples/soundfont_file.h"
#include "dsp/tables/named_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tl::archive::MemorySource source({data, size});
    const auto loaded = tl::dsp::SoundFontFile::Load(source);
    if (!loaded.file) return 0;
    const tl::dsp::SoundFontFile& file = *loaded.file;
    tl::dsp::SoundFontBank bank({loaded.file});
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
    return 0;
}
