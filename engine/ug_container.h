// A container module: the owner of the modules built inside it, in voices.
// Voice 0 holds the modules as built; a container with a polyphonic note
// source gets further voices cloned from voice 0 at construction, and its
// prototype note source (voice 0's) hands notes to voices through NoteOn and
// NoteOff. As a module it has the container's boundary plugs and does nothing
// per sample.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ug_base.h"
#include "engine/voice.h"

namespace tl {

class ug_control;
class ug_io_mod;

class ug_container : public ug_base {
public:
    enum Plug : int32_t { kSpare, kPolyphony, kMidiAutomation };
    // Largest "Polyphony" a document may ask for.
    static constexpr int16_t kMaxPolyphony = 200;
    // Note number that NoteOff takes for "every note".
    static constexpr int32_t kAllNotes = -1;

    ug_container();
    ~ug_container() override;

    std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<ug_container>(); }
    std::string_view ClassName() const override { return "ug_container"; }
    void ListInterface(InterfaceList& list) override;

    // Construction: takes ownership; the module joins the newest voice.
    ug_base* AddModule(std::unique_ptr<ug_base> module);
    // Construction: the IO module of voice 0 that carries hidden parameter
    // plugs, created on first use.
    ug_base* ParameterHolder();
    // Construction: a new voice whose per-note modules are clones of voice
    // 0's, wired the same way; returns its index.
    int32_t CloneVoice();
    // Construction: "Polyphony" limited to 1..kMaxPolyphony.
    int32_t VoiceLimit() const;

    // Construction / engine stop: every module of every voice.
    void Open() override;
    void Close() override;

    // Audio thread (the prototype note source, while handling its events):
    // gives the note a voice and sends it a note-on at `time`. requested >= 0
    // forces that voice (mono mode, drum voices). Returns the voice's index.
    int32_t NoteOn(SampleTime time, int32_t channel, int32_t note, int32_t velocity, int32_t requested);
    // Audio thread: releases the held voice playing this note, or every held
    // voice for kAllNotes.
    void NoteOff(SampleTime time, int32_t channel, int32_t note, int32_t velocity);
    // Audio thread: the sustain pedal keeps this note's voice held.
    void HoldForSustain(int32_t channel, int32_t note);
    // Audio thread: the pedal is up; releases the voices it kept on channel.
    void ReleaseSustained(SampleTime time, int32_t channel);
    // Any thread that owns the engine (audio thread, or tests with the engine
    // stopped): voices whose modules are awake.
    int32_t AwakeVoiceCount() const;

    // --- Panel controls and programs ------------------------------------

    // Number of MIDI controller numbers, and so of controller lists.
    static constexpr int32_t kControllerCount = 128;
    // The list that controls on the non-registered (99) and registered (101)
    // parameter controllers share: their values arrive on controller 9.
    static constexpr int32_t kParameterNumberList = 9;

    // Construction (a control's Open) or audio thread (its controller number
    // changed): files the control under its controller number, leaving any
    // list it was in. A control without a number (-1) is in no list.
    void RegisterControl(ug_control& control);
    // Audio thread: a controller value (0-1) for every control listed under
    // controller; controls on 99 and 101 take it only when their "MIDI NRPN"
    // equals the selected nrpn or rpn. Nothing while "MIDI Automation" is off.
    void DispatchController(SampleTime time, int32_t controller, int32_t rpn, int32_t nrpn, float value);
    // Audio thread: would send a control's new value out as controller
    // messages through the container's MIDI automator output. This engine
    // has no MIDI automator module, so no container has an automator output:
    // nothing to send.
    void SendToAutomation(SampleTime time, const ug_control& control) {}
    // Audio thread: every module of every voice whose patch owner is owner
    // receives the program change at the end of the current slice.
    void BroadcastProgramChange(const ug_base* owner, int32_t program);

    // Built at construction, never added to or removed while running.
    std::vector<std::unique_ptr<Voice>> voices;
    // "Polyphony" and "MIDI Automation" values (construction).
    int16_t polyphony = 6;
    bool midi_automation = false;

private:
    // The first control of each controller list; the rest are chained
    // through the controls themselves, so listing never allocates.
    std::array<ug_control*, kControllerCount> controller_lists_{};

    void Unlist(ug_control& control);
    void Release(Voice& voice, SampleTime time);
    // Queues a voice note event (kind, channel, note, velocity) on the voice's
    // note source. A full event pool drops it (counted by the pool).
    void SendToVoice(Voice& voice, SampleTime time, int32_t kind, int32_t channel, int32_t note, int32_t velocity);
};

}  // namespace tl
