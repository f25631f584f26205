/*
 * Routes MIDI from the prototype to the voices. OnMidi decodes each message; notes go to the
 * container, while bend and pressure go straight to the instances whose voice_channel matches.
 * Events that reach an instance are unpacked by HandleEvent and passed to the virtual methods that
 * derived classes override. Sustain, bend and bend range are kept per channel in the prototype,
 * and clones read the bend values through Prototype().
 */
#include "engine/midi/ug_notesource.h"

#include <algorithm>

#include "engine/midi/midi_values.h"
#include "engine/tl_audio_master.h"
#include "engine/ug_container.h"

namespace tl {

ug_notesource::ug_notesource() {
    // Per note, awake while its voice sleeps, and ahead of what it drives.
    SetFlag(UG_POLYPHONIC | UG_STAYS_AWAKE | UG_SORT_EARLY, true);
}

void ug_notesource::ListInterface(InterfaceList& list) {
    list.Add(kMidiIn, ValuePlug(&midi_in, DR_IN, DT_MIDI, "MIDI In", "0", "", 0));
    list.Add(kChannel, ValuePlug(&channel, DR_IN, DT_ENUM, "Channel", "0",
                             "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", IO_AUTO_AUDIO_IN | IO_IGNORE_PROGRAM_CHANGE, "MIDI Channel"));
}

void ug_notesource::CloneConnections(const ug_base& model, const CUGLookupList& clones) {
    ug_base::CloneConnections(model, clones);
    for (auto& plug : plugs) {
        if (plug->datatype != DT_MIDI || !plug->IsInput()) continue;
        while (!plug->links.empty()) UPlug::RemoveLink(plug->links.back());
        if (midi_input* reader = plug->midi_reader()) reader->SetBuffer(nullptr);
    }
}

void ug_notesource::AddListener(ug_base* listener) {
    // One entry per listener, so registering twice does not bring two stolen-note events.
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

ug_notesource* ug_notesource::OfVoice(const ug_base& module) {
    const ug_container* c = module.container;
    // A module outside a container, or with an index beyond the voice list, gets nullptr, as does
    // one whose voice has a note source of another class.
    if (!c || module.voice_index < 0 || size_t(module.voice_index) >= c->voices.size()) return nullptr;
    return dynamic_cast<ug_notesource*>(c->voices[size_t(module.voice_index)]->note_source);
}

const ug_notesource& ug_notesource::Prototype() const {
    if (IsPrototype() || !container) return *this;
    auto* first = dynamic_cast<const ug_notesource*>(container->voices.front()->note_source);
    return first ? *first : *this;
}

// --- Audio thread ------------------------------------------------------------

void ug_notesource::Process(int32_t count) {
    if (IsPrototype()) TransferMidi(midi_in, channel, 0);
    ug_base::Process(count);
}

void ug_notesource::HandleEvent(ug_event* e) {
    switch (e->kind) {
    case UET_SUSPEND:
        if (e->voice) e->voice->SuspendVoice();
        break;
    case UET_MIDI: OnMidi(e->time, uint32_t(e->param1)); break;
    case UET_NOTE_ON: OnNoteOn(e->param1, e->param2, e->velocity); break;
    case UET_NOTE_OFF: OnNoteOff(e->param1, e->param2, e->velocity); break;
    case UET_NOTE_STOLEN: OnNoteStolen(e->param1, e->param2, e->velocity); break;
    case UET_PITCH_BEND: OnPitchBend(float(e->param1) * kBendScale); break;
    case UET_CHANNEL_PRESSURE: OnAftertouch(float(e->param1) * kPressureScale); break;
    default: ug_base::HandleEvent(e); break;
    }
}

void ug_notesource::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    if (!IsPrototype() || link->destination != GetPlug(kChannel) || channel == last_channel_) return;
    // Notes that started on the old channel would never hear their note-off.
    if (container) container->NoteOff(time, 0, ug_container::kAllNotes, 64);
    last_channel_ = channel;
}

// The status byte is lowest: 0x643C90 splits into status 0x90, channel 0, note 0x3C = 60 and
// velocity 0x64 = 100.
void ug_notesource::OnMidi(SampleTime time, uint32_t data) {
    const int32_t status = int32_t(data & 0xF0);
    const int32_t ch = int32_t(data & 0x0F);
    const int32_t d1 = int32_t((data >> 8) & 0x7F);
    const int32_t d2 = int32_t((data >> 16) & 0x7F);
    switch (status) {
    case 0x90:
        if (d2 > 0) {
            StartNote(time, ch, d1, d2);
            break;
        }
        [[fallthrough]];  // velocity 0 is a note-off
    case 0x80: EndNote(time, ch, d1, d2); break;
    case 0xB0: OnController(time, ch, d1, d2); break;
    case 0xC0:
        // Program changes reach every clone, whatever channel its voice plays, unlike the pressure
        // and bend below.
        for (ug_base* m = this; m; m = m->next_clone) m->ProgramChange(ch, d1);
        break;
    case 0xD0: SendToClones(time, UET_CHANNEL_PRESSURE, ch, d1); break;
    case 0xE0: {
        // The two seven-bit halves form 0 to 16383 with 8192 as the centre: bytes 0 and 64 give 0,
        // and 127 and 127 give 8191.
        const int32_t bend = d1 + 128 * d2 - 8192;
        // Stored as well as sent, so that a note starting later can pick up through ChannelBend a
        // bend its instance was not sent.
        channels_[size_t(ch)].bend = float(bend) * kBendScale;
        SendToClones(time, UET_PITCH_BEND, ch, bend);
        break;
    }
    default: break;  // system messages
    }
}

void ug_notesource::OnController(SampleTime time, int32_t ch, int32_t number, int32_t value) {
    ChannelState& state = channels_[size_t(ch)];
    switch (number) {
    case 0: OnBankSelect(ch, (value == 0 && ch == 9) ? 128 : value); break;
    case 6:
    case 38:
        if (rpn_number_ != 0) break;  // only pitch-bend sensitivity is understood
        // Each controller replaces only its own seven bits: with the low half at 0, controller 6
        // with value 12 stores 12 * 128 = 1536, which the division turns into 12 semitones.
        rpn_value_ = number == 6 ? int16_t((rpn_value_ & 0x7F) | (value << 7)) : int16_t((rpn_value_ & 0x3F80) | value);
        state.bend_range = float(rpn_value_) / 128.0f;
        break;
    case 64:
    case 69:
        if (value > 63) {
            state.sustain = true;
        } else if (state.sustain) {
            // Only a pedal that was down releases notes, so a run of low values as it rises
            // triggers one release.
            state.sustain = false;
            if (container) container->ReleaseSustained(time, ch);
        }
        break;
    case 98:
    case 99: rpn_number_ = -1; break;
    // A deselected number (-1) counts as 0 here, since masking its bits would leave 127 in the
    // other half. Sending 127 for both halves gives 16383, so data entry after it is ignored.
    case 100: rpn_number_ = int16_t(((rpn_number_ < 0 ? 0 : rpn_number_) & 0x3F80) | value); break;
    case 101: rpn_number_ = int16_t(((rpn_number_ < 0 ? 0 : rpn_number_) & 0x7F) | (value << 7)); break;
    case 120:
    case 123:
        if (container) container->NoteOff(time, ch, ug_container::kAllNotes, 64);
        break;
    default: break;
    }
}

void ug_notesource::StartNote(SampleTime time, int32_t ch, int32_t note, int32_t velocity) {
    if (container) container->NoteOn(time, ch, note, velocity, -1);
}

void ug_notesource::EndNote(SampleTime time, int32_t ch, int32_t note, int32_t velocity) {
    if (!container) return;
    // With the pedal down the note is left to the container until OnController sees the pedal rise
    // and calls ReleaseSustained.
    if (channels_[size_t(ch)].sustain)
        container->HoldForSustain(ch, note);
    else
        container->NoteOff(time, ch, note, velocity);
}

void ug_notesource::SendToClones(SampleTime time, int32_t kind, int32_t ch, int32_t value) {
    for (ug_base* m = this; m; m = m->next_clone) {
        auto* source = static_cast<ug_notesource*>(m);
        // An instance whose voice has not played yet has channel -1, which matches no message, so
        // it is not woken.
        if (source->voice_channel != ch) continue;
        source->AddEventWaking(source->NewEvent(time, kind, value));
    }
}

void ug_notesource::OnNoteStolen(int32_t ch, int32_t note, int32_t velocity) {
    for (ug_base* listener : listeners_) {
        ug_event* e = listener->NewEvent(clock, kNoteStolenEvent, ch, note);
        if (!e) continue;
        e->velocity = velocity;
        listener->AddEventWaking(e);
    }
}

}  // namespace tl
