// The host's transport as the engine sees it: position, tempo and metre.
// The shell fills it from the host's own record at its boundary; modules read
// it through TlAudioMaster::GetTimeInfo.
#pragma once

#include <cstdint>

namespace tl {

// Bits of Transport::flags (and of the flags a module asks for).
enum : int32_t {
    kTransportChanged = 0x1,
    kTransportPlaying = 0x2,
    kTransportCycleActive = 0x4,
    kTransportRecording = 0x8,
    kTimeNanosValid = 0x100,
    kTimePpqPosValid = 0x200,
    kTimeTempoValid = 0x400,
    kTimeBarsValid = 0x800,
    kTimeCyclePosValid = 0x1000,
    kTimeSigValid = 0x2000,
    kTimeSmpteValid = 0x4000,
    kTimeClockValid = 0x8000,
};

struct Transport {
    double sample_pos = 0.0;     // samples since the host's song start
    double sample_rate = 0.0;
    double nano_seconds = 0.0;
    double ppq_pos = 0.0;        // quarter notes since song start
    double tempo = 0.0;          // beats per minute
    double bar_start_pos = 0.0;  // quarter-note position of the current bar
    double cycle_start_pos = 0.0;
    double cycle_end_pos = 0.0;
    int32_t time_sig_numerator = 0;
    int32_t time_sig_denominator = 0;
    int32_t smpte_offset = 0;
    int32_t smpte_frame_rate = 0;
    int32_t samples_to_next_clock = 0;
    int32_t flags = 0;
};

}  // namespace tl
