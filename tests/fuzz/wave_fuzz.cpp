// libFuzzer target: any bytes read as a WAVE file must load (cut to what is
// there) or be refused with a reason, never crash or read outside what was
// read; a loaded file's frames and loop lie inside its data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "document/archive/archive_reader.h"
#include "dsp/samples/wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tl::archive::MemorySource source({data, size});
    tl::dsp::WaveData wave;
    if (tl::dsp::ReadWave(source, wave) != tl::dsp::WaveError::kNone) return 0;
    const uint32_t frame = wave.BytesPerFrame();
    if (frame == 0 || wave.data.size() % frame != 0) std::abort();
    if (wave.has_loop && (wave.loop_start >= wave.loop_end || wave.loop_end > wave.data.size())) std::abort();
    return 0;
}
