/*
 * Fits attack, decay, sustain and release onto ug_envelope. Three segments are bound to plugs, and
 * the sustain stage is not a segment of its own but the hold at the end of segment 1.
 */
#include "dsp/envelopes/ug_adsr.h"

namespace tl {

// The object rests in segment 2, the release. With sustain at 1 and end at 2, a falling gate leads
// straight to the release from either earlier segment.
ug_adsr::ug_adsr() {
    sustain_segment_ = 1;
    end_segment_ = 2;
    current_segment_ = 2;
}

void ug_adsr::ListInterface(InterfaceList& list) {
    list.Add(kGate, AudioPlug(nullptr, DR_IN, "Gate", "1", "", IO_AUTO_AUDIO_IN,
                             "Triggers the Attack phase when greater then 0 V "));
    list.Add(kAttack, AudioPlug(nullptr, DR_IN, "Attack", "0", "", IO_AUTO_AUDIO_IN,
                             "Controls the rate of the attack, 0 V is quickest, 10 V slowest"));
    list.Add(kDecay, AudioPlug(nullptr, DR_IN, "Decay", "5", "", IO_AUTO_AUDIO_IN, "The Decay rate"));
    list.Add(kSustain, AudioPlug(nullptr, DR_IN, "Sustain", "7", "", IO_AUTO_AUDIO_IN,
                             "The 'hold' level, while the gate is high (key is down)"));
    list.Add(kRelease, AudioPlug(nullptr, DR_IN, "Release", "4", "", IO_AUTO_AUDIO_IN, "The Release rate"));
    list.Add(kOverallLevel, AudioPlug(nullptr, DR_IN, "Overall Level", "10", "", IO_AUTO_AUDIO_IN,
                             "Controls the overall output level.  Handy for adding Velocity sensitivity"));
    list.Add(kSignalOut, AudioPlug(nullptr, DR_OUT, "Signal Out", "0"));
}

void ug_adsr::PrepareSegments() {
    // The attack has no level plug (-1), so its target is fixed at 1.0, which is 10 V.
    BindSegment(0, kAttack, -1, 1.0f);
    BindSegment(1, kDecay, kSustain, 0.0f);
    BindSegment(2, kRelease, -1, 0.0f);
}

}  // namespace tl
