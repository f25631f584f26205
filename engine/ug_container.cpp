/*
 * Builds a container's voices and spreads notes, controller values and program changes over them.
 * Modules are added to the newest voice, CloneVoice then copies the polyphonic ones of voice 0,
 * and Open starts them all. While running, the note methods update a voice's held, sustained,
 * stolen and time fields at once and queue a timed event on that voice's note source; the next
 * NoteOn picks its voice from those same fields. Controller values take a separate path, through
 * linked lists threaded through the controls themselves.
 */
#include "engine/ug_container.h"

#include <algorithm>
#include <cstring>

#include "engine/controls/ug_control.h"
#include "engine/midi/ug_notesource.h"
#include "engine/tl_audio_master.h"
#include "engine/ug_io_mod.h"

namespace tl {

// Voice 0 exists from the start, so voices.front() and voices.back() are valid before any module
// is added.
ug_container::ug_container() { voices.push_back(std::make_unique<Voice>(0)); }

ug_container::~ug_container() {
    // Modules link to each other's plugs; each plug unlinks itself, so the
    // order does not matter, but they must go before the container's plugs.
    voices.clear();
}

void ug_container::ListInterface(InterfaceList& list) {
    list.Add(kSpare, BarePlug(DR_CONTAINER_IO, DT_FSAMPLE, "Spare", "0", "", IO_SPARE, "Connection to a module inside"));
    list.Add(kPolyphony, ValuePlug(&polyphony, DR_PARAMETER, DT_ENUM, "Polyphony", "6", "range 1,200", 0,
                             "Limits the number of notes you can play at once. (Changes take effect next time "
                             "you re-start the sound)"));
    list.Add(kMidiAutomation, ValuePlug(&midi_automation, DR_PARAMETER, DT_BOOL, "MIDI Automation", "0", "", 0,
                             "Enables Automation of incoming MIDI Controllers to Knobs. Requires 'MIDI "
                             "Automator' module inside Container"));
}

ug_base* ug_container::AddModule(std::unique_ptr<ug_base> module) {
    module->container = this;
    Voice& voice = *voices.back();
    // Only the first note source added to a voice becomes its target for note events. The test
    // must come before the move below, which empties module.
    if (!voice.note_source && dynamic_cast<ug_notesource*>(module.get())) voice.note_source = module.get();
    voice.modules.push_back(std::move(module));
    return voice.modules.back().get();
}

ug_base* ug_container::ParameterHolder() {
    for (auto& m : voices.front()->modules)
        if (m->flags & UG_PARAMETER_HOLDER) return m.get();
    auto holder = std::make_unique<ug_io_mod>();
    // SetupSampleBlocks needs master, so it is set first. The holder goes straight into voice 0,
    // whichever voice is newest.
    holder->master = master;
    holder->container = this;
    holder->SetFlag(UG_PARAMETER_HOLDER, true);
    holder->SetupSampleBlocks();
    voices.front()->modules.push_back(std::move(holder));
    return voices.front()->modules.back().get();
}

// A document value of 0 gives 1 voice, and 500 gives 200.
int32_t ug_container::VoiceLimit() const { return std::clamp<int32_t>(polyphony, 1, kMaxPolyphony); }

int32_t ug_container::CloneVoice() {
    Voice& model = *voices.front();
    auto voice = std::make_unique<Voice>(int32_t(voices.size()));
    CUGLookupList clones;
    for (auto& m : model.modules) {
        // Modules that are not polyphonic get no clone; the new voice shares those of voice 0.
        if (!(m->flags & UG_POLYPHONIC)) continue;
        std::unique_ptr<ug_base> c = m->Clone();
        c->SetFlag(UG_POLYPHONIC, true);
        if (m.get() == model.note_source) {
            voice->note_source = c.get();
            // The prototype hands notes to its clones as events dated now:
            // it must run before them in every slice, even after it slept
            // and rejoined the run list behind them.
            c->sort_order = m->sort_order - 1;
        }
        clones.Add(m.get(), c.get());
        voice->modules.push_back(std::move(c));
    }
    // Wiring waits for a second pass because a module may be linked to one that comes later in the
    // list, whose clone must already exist to be found.
    for (const auto& [model_module, clone] : clones.pairs()) clone->CloneConnections(*model_module, clones);
    voices.push_back(std::move(voice));
    return voices.back()->index;
}

void ug_container::Open() {
    ug_base::Open();
    // Set after the base Open, as the base asks of every module that installs a routine.
    SetRoutine(&ug_container::IdleRoutine);
    for (auto& voice : voices) voice->OpenVoice(master);
}

void ug_container::Close() {
    for (auto& voice : voices)
        if (voice->open) voice->CloseVoice();
    ug_base::Close();
}

// --- Voice allocation (audio thread) ----------------------------------------

int32_t ug_container::NoteOn(SampleTime time, int32_t channel, int32_t note, int32_t velocity, int32_t requested) {
    // Voice 0 is taken without a search as long as it has never played and no voice was requested.
    int32_t v = 0;
    if (requested >= 0) {
        v = requested;
    } else if (voices.front()->note != Voice::kNeverPlayed) {
        // Two candidates are gathered in one pass: the voice released longest ago and the one
        // started longest ago. With voice 0 held, voice 1 released at 500 and voice 2 at 300,
        // voice 2 is chosen; with all three held since 100, 200 and 150, voice 0 is.
        Voice* oldest_start = nullptr;
        Voice* oldest_release = nullptr;
        // From the last voice: on equal times the higher index wins.
        for (auto it = voices.rbegin(); it != voices.rend(); ++it) {
            Voice& voice = **it;
            if (voice.channel == channel && voice.note == note && !voice.stolen && !voice.suspended) {
                // The same key again: the old instance fades out at once.
                voice.stolen = true;
                // Dropping held here makes this voice a release candidate a few lines below, dated
                // now. If every other voice is held, the repeated key therefore gets the same
                // voice back.
                if (voice.held) {
                    voice.held = false;
                    voice.sustained = false;
                    voice.release_time = time;
                }
                SendToVoice(voice, time, UET_NOTE_STOLEN, channel, note, 64);
            }
            if (!oldest_start || voice.start_time < oldest_start->start_time) oldest_start = &voice;
            if (!voice.held && (!oldest_release || voice.release_time < oldest_release->release_time))
                oldest_release = &voice;
        }
        // Voices are all built at construction: a free or released one is
        // reused, otherwise the longest-held note is stolen.
        v = (oldest_release ? oldest_release : oldest_start)->index;
    }
    // A requested voice that does not exist falls back to voice 0, for example 10 in a container
    // of 8 voices.
    if (v < 0 || v >= int32_t(voices.size())) v = 0;

    Voice& voice = *voices[size_t(v)];
    voice.note = int16_t(note);
    voice.channel = int16_t(channel);
    voice.start_time = 0;
    voice.release_time = 0;
    voice.held = true;
    voice.stolen = false;
    voice.sustained = false;
    // A suspended voice is out of the run list, so it must be resumed before the note-on is
    // queued.
    if (voice.suspended) voice.ResumeVoice();
    // Without a note source the voice is still marked held, but its start time stays 0, which
    // ranks it among the oldest.
    if (voice.note_source) {
        voice.start_time = time;
        SendToVoice(voice, time, UET_NOTE_ON, channel, note, velocity);
    }
    return v;
}

void ug_container::NoteOff(SampleTime time, int32_t channel, int32_t note, int32_t velocity) {
    // The channel is ignored here, and voices held by the pedal are released too.
    if (note == kAllNotes) {
        for (auto& voice : voices)
            if (voice->held) Release(*voice, time);
        return;
    }
    for (auto it = voices.rbegin(); it != voices.rend(); ++it) {
        Voice& voice = **it;
        // Forced voices can hold the same key twice; each note-off then ends one of them, highest
        // index first. Sustained is not tested, so while the pedal is down the caller must use
        // HoldForSustain instead.
        if (voice.held && voice.channel == channel && voice.note == note) {
            Release(voice, time);
            return;
        }
    }
}

void ug_container::HoldForSustain(int32_t channel, int32_t note) {
    for (auto it = voices.rbegin(); it != voices.rend(); ++it) {
        Voice& voice = **it;
        // Skipping voices already sustained lets a second call for the same key mark the next
        // voice. The voice stays held, so NoteOn takes it only when no released voice is left.
        if (voice.held && !voice.sustained && voice.channel == channel && voice.note == note) {
            voice.sustained = true;
            return;
        }
    }
}

void ug_container::ReleaseSustained(SampleTime time, int32_t channel) {
    for (auto& voice : voices)
        if (voice->sustained && voice->channel == channel) Release(*voice, time);
}

int32_t ug_container::AwakeVoiceCount() const {
    int32_t n = 0;
    for (const auto& voice : voices)
        if (voice->open && !voice->suspended) ++n;
    return n;
}

// --- Panel controls and programs ---------------------------------------------

void ug_container::Unlist(ug_control& control) {
    // A negative listed_in_ means the control is in no list, which makes a repeated call harmless.
    if (control.listed_in_ < 0) return;
    if (control.list_prev_)
        control.list_prev_->list_next_ = control.list_next_;
    else
        controller_lists_[size_t(control.listed_in_)] = control.list_next_;
    if (control.list_next_) control.list_next_->list_prev_ = control.list_prev_;
    control.list_prev_ = control.list_next_ = nullptr;
    control.listed_in_ = -1;
}

void ug_container::RegisterControl(ug_control& control) {
    // The links live in the control, so it can be in one list at a time and must leave the old one
    // before they are overwritten.
    Unlist(control);
    int32_t list = control.ControllerId();
    if (list < 0 || list >= kControllerCount) return;
    if (list == 99 || list == 101) list = kParameterNumberList;
    // Appended, so controls hear a controller in the order they registered.
    ug_control* last = controller_lists_[size_t(list)];
    while (last && last->list_next_) last = last->list_next_;
    control.list_prev_ = last;
    if (last)
        last->list_next_ = &control;
    else
        controller_lists_[size_t(list)] = &control;
    // Records the list actually used, 9 for a control on 99, so that Unlist corrects the right
    // head.
    control.listed_in_ = int16_t(list);
}

void ug_container::DispatchController(SampleTime time, int32_t controller, int32_t rpn, int32_t nrpn, float value) {
    if (!midi_automation || controller < 0 || controller >= kControllerCount) return;
    int32_t bits;
    // The event carries integers only, so the float travels as its raw bits; a cast would turn 0.5
    // into 0.
    std::memcpy(&bits, &value, sizeof bits);
    for (ug_control* c = controller_lists_[size_t(controller)]; c; c = c->list_next_) {
        // List 9 mixes controls on 9, 99 and 101. With nrpn 5 selected, a control on 99 takes the
        // value only if its own number is 5, while one on 9 always takes it.
        const int32_t id = c->ControllerId();
        if (id == 99 && c->Nrpn() != nrpn) continue;
        if (id == 101 && c->Nrpn() != rpn) continue;
        c->AddEventWaking(c->NewEvent(time, UET_CONTROLLER_VALUE, controller, bits));
    }
}

void ug_container::BroadcastProgramChange(const ug_base* owner, int32_t program) {
    // Read once, so that the modules of all voices change program at the same sample.
    const SampleTime when = master->SliceEnd();
    for (auto& voice : voices)
        for (auto& m : voice->modules)
            if (m->patch_owner == owner) m->PostProgramChange(when, program);
}

void ug_container::Release(Voice& voice, SampleTime time) {
    voice.held = false;
    voice.sustained = false;
    // NoteOn compares this time to find the voice released longest ago. Note and channel are left
    // in place, since the note-off below is built from them.
    voice.release_time = time;
    SendToVoice(voice, time, UET_NOTE_OFF, voice.channel, voice.note, 0);
}

void ug_container::SendToVoice(Voice& voice, SampleTime time, int32_t kind, int32_t channel, int32_t note,
                               int32_t velocity) {
    if (!voice.note_source) return;
    ug_event* e = voice.note_source->NewEvent(time, kind, channel, note);
    // Needed before velocity is written, as NewEvent returns nullptr when the pool is exhausted.
    if (!e) return;
    e->velocity = velocity;
    voice.note_source->AddEventWaking(e);
}

}  // namespace tl
