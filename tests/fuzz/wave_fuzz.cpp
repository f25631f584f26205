// libFuzzer target: any bytes read as a WAVE file must load (cut to what is
// there) or be refused with a reason, never crash or read outside what was
// read; a loaded file's frames and loop lie inside its data. A loaded file is
// then played by "Audio In" players (the bytes as a document's embedded file)
// in a small engine: the gate held through the loop at the fastest pitch,
// and a gate that lets the loop go, runs to the end and starts again while
// the pitch sweeps every octave. Every output sample must be finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/archive/archive_reader.h"
#include "dsp/samples/wave_file.h"
#include "tests/fuzz/fuzz_engine_support.h"
#include "tests/support/engine_rig.h"

namespace {

using tl::fuzz::FiniteCheck;
using tl::fuzz::OneFile;

constexpr int32_t kHostBlock = 256;
constexpr int32_t kSamples = 8 * kHostBlock;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tl::archive::MemorySource source({data, size});
    tl::dsp::WaveData wave;
    if (tl::dsp::ReadWave(source, wave) != tl::dsp::WaveError::kNone) return 0;
    const uint32_t frame = wave.BytesPerFrame();
    if (frame == 0 || wave.data.size() % frame != 0) std::abort();
    if (wave.has_loop && (wave.loop_start >= wave.loop_end || wave.loop_end > wave.data.size())) std::abort();

    static std::unique_ptr<tl::ModuleRegistry> registry = tl::CreateModuleRegistry("", "");
    static OneFile file;
    file.bytes.assign(data, data + size);
    registry->SetEmbeddedFiles(&file);
    {
        // A slow and a fast engine, so that the step through the file ranges
        // from a fraction of a frame to the largest the player takes.
        tl::test::EngineRig rig(*registry, kHostBlock, size % 2 ? 8000.0f : 96000.0f, 1024);
        auto player = [&](const char* pitch_volts) {
            tl::ug_base* p = rig.Add("Audio In");
            tl::test::EngineRig::Set(p, "Mode", "0");
            tl::test::EngineRig::Set(p, "File Name", "fuzz");
            if (pitch_volts) tl::test::EngineRig::Set(p, "Pitch Shift", pitch_volts);
            for (const char* out : {"Left Out", "Right Out"})
                tl::test::EngineRig::Wire(p, out, rig.Make<FiniteCheck>(tl::test::EngineRig::kSinkSort), 0);
            return p;
        };
        player("10");  // held gate, 32 times faster than recorded
        tl::ug_base* swept = player(nullptr);
        tl::test::StepSource* gate = rig.Gate(swept, "Gate", 16, 600, 0.5f);
        gate->steps.push_back({1300, 0.5f});
        gate->steps.push_back({1800, 0.0f});
        std::vector<float> pitch(kSamples);
        for (int32_t i = 0; i < kSamples; ++i) pitch[size_t(i)] = float(i) / float(kSamples);  // 0 to 10 V
        rig.Stream(swept, "Pitch Shift", std::move(pitch));
        tl::fuzz::PlayAndDropMessages(rig, kSamples, kHostBlock);
    }
    registry->SetEmbeddedFiles(nullptr);
    return 0;
}
