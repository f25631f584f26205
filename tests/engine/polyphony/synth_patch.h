// The smallest playable patch: "Midi to CV" pitch -> "Oscillator" (sine) ->
// "VCA" (linear) <- "ADSR" <- gate, the voices summed into a capture in the
// root container.
#pragma once

#include "tests/engine/polyphony/poly_rig.h"

namespace tl::poly_test {

struct SynthPatch {
    SynthPatch(int32_t host_block, int16_t polyphony, size_t capture_samples, const char* release = "0")
        : rig(host_block, polyphony) {
        osc = rig.Add("Oscillator");
        adsr = rig.Add("ADSR");
        vca = rig.Add("VCA");
        out = rig.AddCapture(capture_samples);
        rig.Wire(rig.notes, "Pitch", osc, "Pitch");
        rig.Wire(rig.notes, "Gate", adsr, "Gate");
        rig.Wire(osc, "Audio Out", vca, "Signal");
        rig.Wire(adsr, "Signal Out", vca, "Volume");
        rig.Wire(vca, "Output", out, "In");
        rig.Set(osc, "Waveform", "0");
        rig.Set(osc, "Pulse Width", "5");
        rig.Set(adsr, "Attack", "0");
        rig.Set(adsr, "Decay", "0");
        rig.Set(adsr, "Sustain", "10");
        rig.Set(adsr, "Release", release);
        rig.Set(adsr, "Overall Level", "10");
        rig.Set(vca, "Response Curve", "2");
    }
    PolyRig rig;
    ug_base* osc;
    ug_base* adsr;
    ug_base* vca;
    Capture* out;
};

}  // namespace tl::poly_test
