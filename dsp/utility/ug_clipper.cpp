/*
 * Clips a signal between two limits that are signals themselves, choosing its routine by whether
 * inputs are streaming. OnPlugStateChange selects StreamRoutine while any of the three runs,
 * otherwise StaticRoutine, which writes one block of a constant and then goes idle.
 */
#include "dsp/utility/ug_clipper.h"

#include <algorithm>

#include "engine/tl_audio_master.h"

namespace tl {

void ug_clipper::ListInterface(InterfaceList& list) {
    list.Add(kSignalIn, AudioPlug(&in_, DR_IN, "Signal In", "0", "", IO_AUTO_AUDIO_IN));
    list.Add(kHiLimit, AudioPlug(&hi_, DR_IN, "Hi Limit", "5", "", IO_AUTO_AUDIO_IN,
                                 "Clips any input signal above this voltage"));
    list.Add(kLoLimit, AudioPlug(&lo_, DR_IN, "Lo Limit", "-2", "-100, 0, 0, -10", IO_AUTO_AUDIO_IN,
                                 "Clips any input signal below this voltage"));
    list.Add(kSignalOut, AudioPlug(&out_, DR_OUT, "Signal Out", ""));
}

void ug_clipper::Open() {
    ug_base::Open();
    static_countdown = BlockSize();
    SetRoutine(&ug_clipper::StaticRoutine);
}

void ug_clipper::OnPlugStateChange(SampleTime time, Link*, int32_t) {
    const bool streaming = GetPlug(kSignalIn)->status == ST_RUN || GetPlug(kHiLimit)->status == ST_RUN ||
                           GetPlug(kLoLimit)->status == ST_RUN;
    if (streaming) {
        SetRoutine(&ug_clipper::StreamRoutine);
    } else {
        // Restarts the count at each change, so a full block is rewritten even across calls: with
        // 96 samples, calls of 64 and 32 bring it to 0.
        static_countdown = BlockSize();
        SetRoutine(&ug_clipper::StaticRoutine);
    }
    SendStatus(GetPlug(kSignalOut), time, streaming ? ST_RUN : ST_ONE_OFF);
}

void ug_clipper::StreamRoutine(int32_t offset, int32_t count) {
    for (int32_t k = offset; k < offset + count; ++k) out_[k] = Clip(in_[k], hi_[k], lo_[k]);
}

void ug_clipper::StaticRoutine(int32_t offset, int32_t count) {
    // Static inputs hold one value, so clipping the first sample serves the whole range.
    std::fill(out_ + offset, out_ + offset + count, Clip(in_[offset], hi_[offset], lo_[offset]));
    static_countdown -= count;
    if (static_countdown <= 0) SetRoutine(&ug_clipper::IdleRoutine);
}

}  // namespace tl
