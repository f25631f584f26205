/*
 * Opens, closes, suspends and resumes a voice's modules as a group; suspending and resuming share
 * one test, so the modules put to sleep are the ones woken.
 */
#include "engine/voice.h"

#include "engine/ug_base.h"

namespace tl {

namespace {

// Per-note modules sleep with their voice; note sources stay awake.
bool SleepsWithVoice(const ug_base& m) { return (m.flags & UG_POLYPHONIC) && !(m.flags & UG_STAYS_AWAKE); }

}  // namespace

void Voice::OpenVoice(TlAudioMaster* master) {
    for (auto& m : modules) {
        // Master and index are set first, so they are in place while the module opens.
        m->master = master;
        m->voice_index = index;
        m->Open();
    }
    open = true;
    suspended = false;
}

void Voice::CloseVoice() {
    for (auto& m : modules) m->Close();
    open = false;
}

void Voice::SuspendVoice() {
    if (held || suspended) return;
    for (auto& m : modules)
        if (SleepsWithVoice(*m)) m->Suspend();
    suspended = true;
    release_time = 0;
}

void Voice::ResumeVoice() {
    for (auto& m : modules)
        if (SleepsWithVoice(*m)) m->Resume();
    suspended = false;
}

}  // namespace tl
