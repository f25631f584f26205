/*
 * Turns drum notes into trigger and velocity outputs. AssignDrumVoices numbers the connected
 * slots, and Open then maps their keys to slots. OnMidi folds a note onto its key and hands it to
 * the container with the slot's voice; OnNoteOn and OnNoteOff look the slot up again by that key.
 * They don't raise or drop the trigger at once but queue trigger events, which HandleEvent turns
 * into a level, and MainRoutine writes the levels to the output buffers until they are static.
 */
#include "dsp/sequencers/ug_drum_trigger.h"

#include <algorithm>

#include "engine/tl_audio_master.h"
#include "engine/ug_container.h"

namespace tl {

namespace {

constexpr float kVelocityScale = 0.007874016f;  // 1/127

// The key indexes key_to_slot_, so it must stay below kKeyCount. The slot's velocity plug is taken
// to be the one after trigger_plug.
struct SlotPlan {
    int32_t key;
    int32_t trigger_plug;
};
// Slot order: kick, snare, hi-hat, cow bell, toms 1-3, clap, crash,
// tambourine, ride, users 1-4 (whose keys are 0-3).
constexpr std::array<SlotPlan, ug_drum_trigger::kSlots> kPlan = {{
    {35, ug_drum_trigger::kKickTrig},   {38, ug_drum_trigger::kSnareTrig}, {42, ug_drum_trigger::kHiHatTrig},
    {56, ug_drum_trigger::kCowBellTrig}, {45, ug_drum_trigger::kTom1Trig},  {47, ug_drum_trigger::kTom2Trig},
    {50, ug_drum_trigger::kTom3Trig},   {39, ug_drum_trigger::kClapTrig},  {49, ug_drum_trigger::kCrashTrig},
    {54, ug_drum_trigger::kTambTrig},   {51, ug_drum_trigger::kRideTrig},  {0, ug_drum_trigger::kUser1Trig},
    {1, ug_drum_trigger::kUser2Trig},   {2, ug_drum_trigger::kUser3Trig},  {3, ug_drum_trigger::kUser4Trig},
}};

}  // namespace

// Until Open fills the map no key has a slot, so OnMidi drops its notes.
ug_drum_trigger::ug_drum_trigger() { key_to_slot_.fill(-1); }

void ug_drum_trigger::ListInterface(InterfaceList& list) {
    ug_notesource::ListInterface(list);
    list.Add(kOpenHhDecay, AudioPlug(nullptr, DR_IN, "Open HH Decay", "5", "", IO_AUTO_AUDIO_IN,
                                     "Three different MIDI notes can trigger a hi-hat, but each one will vary the "
                                     "'Hi Hat Decay' output, which you can connect to an envelope generator"));
    list.Add(kPedalHhDecay, AudioPlug(nullptr, DR_IN, "Pedal HH Decay", "3.5", "", IO_AUTO_AUDIO_IN));
    list.Add(kCloseHhDecay, AudioPlug(nullptr, DR_IN, "Close HH Decay", "2.5", "", IO_AUTO_AUDIO_IN));
    // Relies on the plug enum placing each velocity directly after its trigger, as
    // AssignDrumVoices and Open also do.
    auto pair = [&list](int32_t trigger, const char* name) {
        list.Add(trigger, AudioPlug(nullptr, DR_OUT, name, "0"));
        list.Add(trigger + 1, AudioPlug(nullptr, DR_OUT, "Vel", "0"));
    };
    pair(kKickTrig, "Kick Trig");
    pair(kSnareTrig, "Snare Trig");
    pair(kHiHatTrig, "Hi Hat Trig");
    list.Add(kHiHatDecay, AudioPlug(nullptr, DR_OUT, "Hi Hat Decay", "0"));
    pair(kCowBellTrig, "Cow Bell Trig");
    pair(kTom1Trig, "Tom1 Trig");
    pair(kTom2Trig, "Tom2 Trig");
    pair(kTom3Trig, "Tom3 Trig");
    pair(kClapTrig, "Clap Trig");
    pair(kCrashTrig, "Crash Trig");
    pair(kTambTrig, "Tamb Trig");
    pair(kRideTrig, "Ride Trig");
    pair(kUser1Trig, "User1 Trig");
    pair(kUser2Trig, "User2 Trig");
    const char* user_help = "Set this to the MIDI note number of the percussion you want to use";
    list.Add(kUser1Note, ValuePlug(&user_notes_[0], DR_PARAMETER, DT_ENUM, "User1 Note #", "62", "range 0,127", 0, user_help));
    list.Add(kUser2Note, ValuePlug(&user_notes_[1], DR_PARAMETER, DT_ENUM, "User2 Note #", "64", "range 0,127"));
    list.Add(kUser3Note, ValuePlug(&user_notes_[2], DR_PARAMETER, DT_ENUM, "User3 Note #", "70", "range 0,127", 0, user_help));
    list.Add(kUser4Note, ValuePlug(&user_notes_[3], DR_PARAMETER, DT_ENUM, "User4 Note #", "37", "range 0,127"));
    pair(kUser3Trig, "User3 Trig");
    pair(kUser4Trig, "User4 Trig");
}

// User notes win over the fixed keys: with the defaults, note 64 returns 1, the key of the second
// user slot. If two user plugs hold the same note, the lower one gets it. A result of 0 or more
// doesn't promise a slot: note 52 returns 52, which has no entry in the plan, and OnMidi then
// drops it.
int32_t ug_drum_trigger::MapNote(int32_t note, const std::array<int16_t, 4>& user_notes) {
    for (int32_t u = 0; u < 4; ++u)
        if (note == user_notes[size_t(u)]) return u;
    switch (note) {
    case 36: return 35;
    case 40: return 38;
    case 41:
    case 43: return 45;
    case 44:
    case 46: return 42;
    case 48: return 47;
    case 57: return 49;
    default: return note >= 0 && note < kKeyCount ? note : -1;
    }
}

// Voices count from 1 and go to connected slots only. With just the kick and the hi-hat linked,
// the kick gets voice 1 and the hi-hat voice 2, while the other slots keep -1.
void ug_drum_trigger::AssignDrumVoices() {
    int32_t next_voice = 1;
    for (int32_t s = 0; s < kSlots; ++s) {
        const int32_t first = kPlan[size_t(s)].trigger_plug;
        // The hi-hat slot has a third output, its decay, and a link from that alone is enough to
        // give the slot a voice.
        const int32_t last = first == kHiHatTrig ? kHiHatDecay : first + 1;
        bool linked = false;
        for (int32_t p = first; p <= last; ++p) {
            for (Link* link : GetPlug(p)->links) {
                if (link->source != GetPlug(p)) continue;
                linked = true;
                ug_base* driven = link->destination->owner;
                // Only modules of this container's voice move; border modules
                // stay where the container needs them.
                if (driven->container == container && !(driven->flags & UG_STOPS_POLY_ANALYSIS))
                    driven->voice_index = next_voice;
            }
        }
        if (linked) slots_[size_t(s)].voice = next_voice++;
    }
}

// Needs the voices from AssignDrumVoices: a slot without one stays out of the key map, so its
// notes never reach the container.
void ug_drum_trigger::Open() {
    ug_notesource::Open();
    key_to_slot_.fill(-1);
    for (int32_t s = 0; s < kSlots; ++s) {
        Slot& slot = slots_[size_t(s)];
        slot.key = kPlan[size_t(s)].key;
        slot.trigger = GetPlug(kPlan[size_t(s)].trigger_plug);
        slot.trigger_out = SampleBuffer(slot.trigger);
        slot.velocity.Attach(this, GetPlug(kPlan[size_t(s)].trigger_plug + 1));
        if (slot.voice > 0) key_to_slot_[size_t(slot.key)] = s;
    }
    hh_decay_out_ = SampleBuffer(GetPlug(kHiHatDecay));
    // The 20 ms minimum in samples, for example 882 at 44100 Hz.
    min_gate_ = int32_t(master->sample_rate()) * 20 / 1000;
    SetRoutine(&ug_drum_trigger::IdleRoutine);
}

void ug_drum_trigger::OnMidi(SampleTime time, uint32_t data) {
    const uint32_t status = data & 0xF0;
    const auto ch = int32_t(data & 0x0F);
    const auto note = int32_t((data >> 8) & 0x7F);
    const auto velocity = int32_t((data >> 16) & 0x7F);
    if (status != 0x80 && status != 0x90) return;
    const int32_t key = MapNote(note, user_notes_);
    const int32_t s = key < 0 ? -1 : key_to_slot_[size_t(key)];
    if (s < 0 || !container) return;
    // A note-on of velocity 0 counts as a note-off. The container gets the folded key both here
    // and in NoteOn, so that the two match: note 36 starts and ends as key 35.
    if (status == 0x80 || velocity == 0) {
        container->NoteOff(time, ch, key, velocity);
        return;
    }
    if (slots_[size_t(s)].voice < 0) return;
    // Tests the note as received, because 42, 44 and 46 normally all fold onto key 42 and could no
    // longer be told apart. Other notes keep the last decay, which leaves the decay output alone.
    float decay = hh_decay_;
    if (note == 42) decay = CurrentSample(GetPlug(kCloseHhDecay));
    if (note == 44) decay = CurrentSample(GetPlug(kPedalHhDecay));
    if (note == 46) decay = CurrentSample(GetPlug(kOpenHhDecay));
    const bool decay_changed = decay != hh_decay_;
    if (decay_changed) {
        hh_decay_ = decay;
        hh_countdown_ = BlockSize();
    }
    container->NoteOn(time, ch, key, velocity, slots_[size_t(s)].voice);
    if (decay_changed) {
        SetRoutine(&ug_drum_trigger::MainRoutine);
        SendStatus(GetPlug(kHiHatDecay), clock, ST_ONE_OFF);
    }
}

// Drops the trigger now and queues its rise, so a drum that is still up gets a fresh edge: a note
// at clock 1000 writes 0 from 1000 and 1 from 1003. The velocity is set at once, ahead of that
// rise.
void ug_drum_trigger::OnNoteOn(int32_t channel, int32_t key, int32_t velocity) {
    voice_channel = int16_t(channel);
    voice_note = int16_t(key);
    const int32_t s = key >= 0 && key < kKeyCount ? key_to_slot_[size_t(key)] : -1;
    if (s < 0) return;
    Slot& slot = slots_[size_t(s)];
    SetRoutine(&ug_drum_trigger::MainRoutine);
    slot.level = 0.0f;
    SendStatus(slot.trigger, clock, ST_ONE_OFF);
    slot.velocity.Set(clock, float(velocity) * kVelocityScale);
    slot.countdown = BlockSize();
    slot.note_on_time = clock;
    AddEventWaking(NewEvent(clock + kRetriggerGap, kTriggerEvent, s, 1));
}

void ug_drum_trigger::OnNoteOff(int32_t, int32_t key, int32_t) {
    const int32_t s = key >= 0 && key < kKeyCount ? key_to_slot_[size_t(key)] : -1;
    if (s < 0) return;
    // The later of two limits. With a minimum of 882 samples and a note-on at 1000, a note-off at
    // 1100 drops the trigger at 1882, and one at 5000 drops it at 5003, still behind a rise queued
    // by a note-on at the same clock.
    const SampleTime at = std::max(slots_[size_t(s)].note_on_time + SampleTime(min_gate_), clock + kRetriggerGap);
    AddEventWaking(NewEvent(at, kTriggerEvent, s, 0));
}

// Applies a queued rise (param2 is 1) or fall (param2 is 0) to the slot in param1. A fall can be
// out of date: with a minimum of 882 samples, a fall queued for 1882 is ignored if the drum
// started again at 1500, since 1882 is before 2382. The newer note's own note-off then ends it.
void ug_drum_trigger::HandleEvent(ug_event* e) {
    if (e->kind != kTriggerEvent) return ug_notesource::HandleEvent(e);
    Slot& slot = slots_[size_t(e->param1)];
    SetRoutine(&ug_drum_trigger::MainRoutine);
    const bool on = e->param2 != 0;
    // A note-off that meets a newer note-on leaves the trigger up.
    if (!on && clock < slot.note_on_time + SampleTime(min_gate_)) return;
    slot.level = on ? 1.0f : 0.0f;
    slot.countdown = BlockSize();
    SendStatus(slot.trigger, clock, ST_ONE_OFF);
}

// Each change is written for at least one block's worth of samples, so that every position of the
// output buffer holds the new level before writing stops. With blocks of 96 and a change at sample
// 50, the countdown goes from 96 to 50 and then to -46, which is why the test is for 0 or less.
void ug_drum_trigger::MainRoutine(int32_t offset, int32_t count) {
    bool all_static = true;
    for (Slot& slot : slots_) {
        slot.velocity.Run(offset, count, all_static);
        if (slot.countdown <= 0) continue;
        all_static = false;
        std::fill(slot.trigger_out + offset, slot.trigger_out + offset + count, slot.level);
        slot.countdown -= count;
    }
    if (hh_countdown_ > 0) {
        all_static = false;
        std::fill(hh_decay_out_ + offset, hh_decay_out_ + offset + count, hh_decay_);
        hh_countdown_ -= count;
    }
    if (all_static) SetRoutine(&ug_drum_trigger::IdleRoutine);
}

}  // namespace tl
