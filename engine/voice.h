// One voice of a container: the modules that exist once per note, and the
// state of the note it plays. A voice is opened with its container and then
// cycles held -> released -> suspended -> held again; it is never created or
// destroyed while the engine runs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/engine_types.h"

namespace tl {

class TlAudioMaster;
class ug_base;

class Voice {
public:
    // A voice that has never played a note. MIDI note 0 is a real note, so it
    // cannot mark "unused".
    static constexpr int16_t kNeverPlayed = -1;

    // Construction.
    explicit Voice(int32_t index) : index(index) {}

    // Construction (engine start): every module gets the master and this
    // voice's index, then opens. The voice is open and awake afterwards.
    void OpenVoice(TlAudioMaster* master);
    // Engine stop: closes every module.
    void CloseVoice();
    // Audio thread: puts the voice's per-note modules to sleep (not the note
    // source, which must still hear its next note). A held voice, or one
    // already suspended, is left alone.
    void SuspendVoice();
    // Audio thread: wakes what SuspendVoice put to sleep.
    void ResumeVoice();

    // Construction: the voice's modules (ascending sort order once the
    // engine is built).
    std::vector<std::unique_ptr<ug_base>> modules;
    // The first note source added to the voice (its own clone, or the drum
    // trigger shared by drum voices).
    ug_base* note_source = nullptr;
    // Audio thread state of the note.
    SampleTime release_time = 0;  // when the note was released; 0 once suspended
    SampleTime start_time = 0;    // when the last note started
    int16_t channel = 0;
    int16_t note = kNeverPlayed;
    int32_t index;
    bool held = false;       // a note is down (or held by the sustain pedal)
    bool stolen = false;     // released because its note started again
    bool suspended = false;
    bool open = false;
    bool sustained = false;  // its note-off waits for the sustain pedal
};

}  // namespace tl
