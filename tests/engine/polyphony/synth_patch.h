// Hand-built polyphonic patches on the engine rig. NotePatch: a MIDI source
// in the root feeding a "Midi to CV" in a container of `polyphony` voices,
// made polyphonic at Start as construction does it. SynthPatch: the smallest
// playable patch on it, "Midi to CV" pitch -> "Oscillator" (sine) -> "VCA"
// (linear) <- "ADSR" <- gate, the voices summed into a sink in the root.
#pragma once

#include <map>
#include <string>

#include "engine/midi/ug_midi_to_cv.h"
#include "tests/support/engine_rig.h"

namespace tl::test {

struct NotePatch : EngineRig {
    explicit NotePatch(int32_t host_block = 64, int16_t polyphony = 6) : EngineRig(host_block) {
        synth = AddVoiceContainer(polyphony);
        midi = Make<MidiSource>(kSourceSort);
        notes = Make<ug_midi_to_cv>(-1, synth);
        Wire(midi, 0, notes, 0);
    }
    // A registered module type in the voice container.
    ug_base* AddToVoices(const std::string& type_name) { return Add(type_name, -1, synth); }
    // Runs n samples in host blocks of host_block, each event (sample,
    // message) sent in the host block that holds it.
    void Play(SampleTime n, int32_t host_block, const std::multimap<SampleTime, uint32_t>& events = {}) {
        Run(size_t(n), host_block, midi, events);
    }

    ug_container* synth = nullptr;
    MidiSource* midi = nullptr;
    ug_midi_to_cv* notes = nullptr;
};

struct SynthPatch {
    SynthPatch(int32_t host_block, int16_t polyphony, const char* release = "0") : rig(host_block, polyphony) {
        osc = rig.AddToVoices("Oscillator");
        adsr = rig.AddToVoices("ADSR");
        vca = rig.AddToVoices("VCA");
        rig.Wire(rig.notes, "Pitch", osc, "Pitch");
        rig.Wire(rig.notes, "Gate", adsr, "Gate");
        rig.Wire(osc, "Audio Out", vca, "Signal");
        rig.Wire(adsr, "Signal Out", vca, "Volume");
        out = rig.Listen(vca, "Output");
        rig.Set(osc, "Waveform", "0");
        rig.Set(osc, "Pulse Width", "5");
        rig.Set(osc, "PM Depth", "0");
        rig.Set(adsr, "Attack", "0");
        rig.Set(adsr, "Decay", "0");
        rig.Set(adsr, "Sustain", "10");
        rig.Set(adsr, "Release", release);
        rig.Set(adsr, "Overall Level", "10");
        rig.Set(vca, "Response Curve", "2");
    }
    NotePatch rig;
    ug_base* osc;
    ug_base* adsr;
    ug_base* vca;
    Sink* out;
};

}  // namespace tl::test
