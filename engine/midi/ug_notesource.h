// Base of every note source ("Midi to CV", drum trigger, sample players): a
// module that owns the voices of its container. The prototype (voice 0's
// instance, the one built from the document) reads MIDI, asks the container
// for a voice per note and sends that voice's own instance note events; each
// instance turns the note events it receives into its outputs.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/midi_buffer.h"
#include "engine/ug_base.h"

namespace tl {

class ug_notesource : public ug_base {
public:
    enum NoteSourcePlug : int32_t { kMidiIn, kChannel, kNoteSourcePlugCount };
    // Sent by a voice's note source to its listeners when the voice must fall
    // silent at once (its note started again elsewhere).
    static constexpr int32_t kNoteStolenEvent = UET_NOTE_STOLEN;

    ug_notesource();
    // Construction: "MIDI In" and "Channel"; derived classes list them first.
    void ListInterface(InterfaceList& list) override;
    // Construction: the prototype alone reads MIDI, so clones are not wired
    // to the MIDI source (an unread reader would hold the ring back).
    void CloneConnections(const ug_base& model, const CUGLookupList& clones) override;

    // Construction: false for note sources that give each output chain its
    // own voice instead of cloning voices per note (drum trigger).
    virtual bool IsPolyphonic() const { return true; }
    // Construction, before a container whose note source is not polyphonic
    // splits its voices: gives the modules each output chain drives the
    // voice index of that chain (their voice_index).
    virtual void AssignDrumVoices() {}
    // Construction (a listener's Open): listener receives kNoteStolenEvent
    // (param1 channel, param2 note) when this voice's note is stolen.
    void AddListener(ug_base* listener);
    // Construction: the note source of the voice that module belongs to, or
    // nullptr. Valid from the module's Open on (voice_index is set then).
    static ug_notesource* OfVoice(const ug_base& module);
    // Any thread: the instance built from the document (not a clone).
    bool IsPrototype() const { return (flags & UG_CLONE) == 0; }

    // Audio thread.
    void Process(int32_t count) override;
    void HandleEvent(ug_event* e) override;
    void OnPlugStateChange(SampleTime time, Link* link, int32_t status) override;

    // Audio thread: the channel's latest pitch bend, -1 to +1.
    float ChannelBend(int32_t channel) const { return Prototype().channels_[size_t(channel & 15)].bend; }
    // Audio thread: the channel's bend range in semitones (registered parameter 0).
    float ChannelBendRange(int32_t channel) const { return Prototype().channels_[size_t(channel & 15)].bend_range; }

protected:
    // Prototype, audio thread: a note-on from MIDI (velocity > 0). The base
    // gives it any voice.
    virtual void StartNote(SampleTime time, int32_t channel, int32_t note, int32_t velocity);
    // Prototype, audio thread: a note-off from MIDI. The base releases the
    // voice or, with the pedal down, keeps it for the pedal.
    virtual void EndNote(SampleTime time, int32_t channel, int32_t note, int32_t velocity);
    // Prototype, audio thread: a MIDI message that passed the channel filter.
    virtual void OnMidi(SampleTime time, uint32_t data);
    virtual void OnBankSelect(int32_t channel, int32_t value) {}

    // Voice instance, audio thread: note events from the container.
    virtual void OnNoteOn(int32_t channel, int32_t note, int32_t velocity) {}
    virtual void OnNoteOff(int32_t channel, int32_t note, int32_t velocity) {}
    // The base passes the event on to every listener.
    virtual void OnNoteStolen(int32_t channel, int32_t note, int32_t velocity);
    virtual void OnAftertouch(float value) {}
    virtual void OnPitchBend(float value) {}

    int16_t channel = 0;  // "Channel": -1 all, 0-15
    midi_input midi_in;
    int16_t voice_channel = -1;  // -1 until the voice plays a note
    int16_t voice_note = 0;

private:
    struct ChannelState {
        float bend = 0.0f;
        float bend_range = 2.0f;  // registered parameter 0; the bend depth is the "Bend Range" plug's
        bool sustain = false;
    };
    // The instance that holds the channel state (voice 0's).
    const ug_notesource& Prototype() const;
    void OnController(SampleTime time, int32_t channel, int32_t number, int32_t value);
    void SendToClones(SampleTime time, int32_t kind, int32_t channel, int32_t value);

    // Channel state lives in the prototype; clones never read MIDI.
    std::array<ChannelState, 16> channels_{};
    int16_t rpn_value_ = 0;
    int16_t rpn_number_ = -1;
    int32_t last_channel_ = -1;
    std::vector<ug_base*> listeners_;
};

}  // namespace tl
