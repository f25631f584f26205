// Construction steps that make a container polyphonic. The analysis finds the
// per-note part of voice 0 (everything downstream of the note source and
// upstream of a polyphony-sensitive input it feeds), inserts adders where
// that part meets the shared modules and monitors that tell when a voice has
// gone quiet. Voice creation then clones voice 0's per-note part into the
// further voices, so that no note ever builds anything while playing.
//
// Threads: construction only.
#pragma once

#include "engine/ug_container.h"

namespace tl {

// After the inner containers are prepared and before the container's border
// is bridged: marks voice 0's per-note modules (flag UG_POLYPHONIC), inserts
// voice adders and monitors, or, for a note source that is not polyphonic
// (drum trigger), splits voice 0 into one voice per output chain. Does
// nothing without a note source.
void AnalysePolyphony(ug_container& container);

// After voice 0 is sorted: clones voice 0 into voices 1 .. polyphony - 1
// when its note source is polyphonic. Does nothing otherwise.
void CreateVoiceClones(ug_container& container);

// The steps of AnalysePolyphony, for tests and for callers that build their
// own graphs.
// Every link from a per-note module to a shared input that is not a
// multi-input goes through a new adder ("Float Adder" or "MIDI Adder2")
// that sums the voices.
void InsertVoiceAdders(ug_container& container, ug_base& module);
// Connects each per-note output that leaves the voice to the voice's
// "VoiceMonitor", created on first need.
void InsertVoiceMonitors(ug_container& container, Voice& voice);
// Moves the modules a drum trigger gave a voice index above 0 into that
// voice, then gives those voices monitors.
void SplitDrumVoices(ug_container& container);

}  // namespace tl
