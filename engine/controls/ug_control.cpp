/*
 * Routes edits, program changes and controller values to the LoadFromPatch and OnControllerValue
 * overrides of the concrete control. The stored numbers sit in an array of atomics that
 * TakeStoredValues allocates, StoreProgramValue writes and StoredValue reads. Program -1 stands
 * for current_program_, so a handler updates that field before it loads. Edits and program changes
 * are also passed to the container's automation, after the load so that the new value is in place.
 */
#include "engine/controls/ug_control.h"

#include <algorithm>
#include <cstring>

#include "engine/tl_audio_master.h"
#include "engine/ug_container.h"

namespace tl {

namespace {

// Controller numbers 0-127 with their names; 98/99 and 100/101 share an item.
constexpr const char* kControllerList =
    "<none>=-1,0 - Bank Select,1 - Mod Wheel,2 - Breath,3,4 - Foot pedal,5 - Portamento Time,6 - Data Entry "
    "Slider,7 - Volume,8 - Balance,9,10 - Pan,11 - Expression,12 - Effect 1 Control,13 - Effect 2 Control,14,15,16 - "
    "General Purpose Slider,17 - General Purpose Slider,18 - General Purpose Slider,19 - General Purpose "
    "Slider,20,21,22,23,24,25,26,27,28,29,30,31,32,33 - Mod Wheel LSB=33,34 - Breath LSB,35 - LSB,36 - Foot LSB,37 - "
    "Portamento Time LSB,38 - Data Entry Slider LSB,39 - Volume LSB,40 - Balance LSB,41,42 - Pan LSB=42,43 - "
    "Expression LSB,44 - Effect 1 LSB,45 - Effect 2 LSB,46,47,48 - General Purpose LSB=48,49 - General Purpose "
    "LSB,50 - General Purpose LSB,51 - General Purpose LSB,52,53,54,55,56,57,58,59,60,61,62,63,64 - Hold "
    "Pedal=64,65 - Portamento,66 - Sustenuto,67 - Soft pedal,68 - Legato,69 - Hold 2 Pedal,70 - Sound Variation,71 - "
    "Sound Timbre,72 - Release Time,73 - Attack Time,74 - Sound Brightness,75 - Sound Control,76 - Sound "
    "Control,77 - Sound Control,78 - Sound Control,79 - Sound Control,80 - General Purpose button,81 - General "
    "Purpose button,82 - General Purpose button,83 - General Purpose button,84,85,86,87,88,89,90,91 - Effects "
    "Level,92 - Tremelo Level,93 - Chorus Level,94 - Celeste level,95 - phaser level,96 - Data button "
    "Increment,97 - data button decrement,98/99 - NRPN=99,100/101 - RPN=101,102=102,103,104,105,106,107,108,109,"
    "110,111,112,113,114,115,116,117,118,119,120 - All sound off,121 - All controllers off,122 - local keybord "
    "on/off,123 - All notes off,124 - Omni Off,125 - Omni on,126 - Monophonic,127 - Polyphonic";

}  // namespace

// Subclasses call this before adding their own plugs, whose indices start at kControlPlugCount and
// so must follow these six.
void ug_control::ListInterface(InterfaceList& list) {
    list.Add(kChannelPlug, ValuePlug(&channel, DR_IN, DT_ENUM, "Channel", "0",
                             "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", IO_HIDDEN | IO_IGNORE_PROGRAM_CHANGE | IO_AUTO_AUDIO_IN, "MIDI Channel"));
    list.Add(kMidiInPlug, ValuePlug(&midi_in, DR_IN, DT_MIDI, "MIDI In", "0", "", IO_HIDDEN,
                             "Use this to automate the control from a MIDI sequence"));
    list.Add(kMidiOutPlug, ValuePlug(&midi_out, DR_OUT, DT_MIDI, "MIDI Out", "", "", IO_HIDDEN,
                             "Sends MIDI controller messages when control is changed"));
    list.Add(kControllerIdPlug, ValuePlug(&controller_id, DR_PARAMETER, DT_ENUM, "MIDI Controller ID", "-1", kControllerList, IO_AUTO_AUDIO_IN,
                             "Sets which MIDI controller this sends/responds to"));
    list.Add(kIgnoreProgramChangePlug, ValuePlug(&ignore_program_change, DR_PARAMETER, DT_BOOL, "Ignore Program Change", "0", "", 0,
                             "Prevents this control responding to patch changes from 'Patch Select' module"));
    list.Add(kNrpnPlug, ValuePlug(&nrpn, DR_PARAMETER, DT_ENUM, "MIDI NRPN", "0", "range 0,16255", 0,
                             "Used with Controller 99 and 101 to provide user definable controllers"));
}

void ug_control::Open() {
    ug_base::Open();
    // Controller values reach controls through their container's automation;
    // nothing reads this input, so its writer must never wait for it.
    midi_in.SetPaused(true);
    SetRoutine(&ug_control::IdleRoutine);
    // The cast gives nullptr when the patch owner is not a ug_container. The control then
    // registers nowhere, and the handlers below skip automation.
    owner_container_ = dynamic_cast<ug_container*>(patch_owner);
    if (owner_container_) owner_container_->RegisterControl(*this);
}

void ug_control::HandleEvent(ug_event* e) {
    switch (e->kind) {
    case UET_CONTROLLER_VALUE: {
        float value;
        // The event carries the float's bit pattern in an integer field, so the bytes are copied;
        // a cast would convert the number instead.
        std::memcpy(&value, &e->param2, sizeof value);
        OnControllerValue(value);
        break;
    }
    case UET_PROG_CHANGE:
        // Leaving here also keeps current_program_ as it was, so a later load with -1 still reads
        // the program in use before.
        if (ignore_program_change) break;
        // A control with one value for all programs keeps current_program_ at 0.
        if (per_program_) current_program_ = std::clamp(e->param1, 0, kMaxPrograms - 1);
        // The unclamped number is passed on, since StoredValue does its own limiting. False makes
        // the value jump rather than glide.
        LoadFromPatch(e->param1, false);
        if (ug_container* owner = PatchOwnerContainer()) owner->SendToAutomation(clock, *this);
        break;
    default: ug_base::HandleEvent(e); break;
    }
}

void ug_control::OnUiNotify(int32_t code, int32_t value) {
    ug_base::OnUiNotify(code, value);
    // The notification's value is a program number, not the control's value. It is recorded first
    // because both loads below pass -1: with value 7, current_program_ becomes 7 and the load
    // reads that entry.
    if ((code == kNotifyValueEdited || code == kNotifyValueLoaded) && per_program_)
        current_program_ = std::clamp(value, 0, kMaxPrograms - 1);
    // An edit glides and is forwarded to automation. A loaded value jumps and is not forwarded.
    if (code == kNotifyValueEdited) {
        LoadFromPatch(-1, true);
        if (ug_container* owner = PatchOwnerContainer()) owner->SendToAutomation(clock, *this);
    } else if (code == kNotifyValueLoaded) {
        LoadFromPatch(-1, false);
    }
}

void ug_control::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    // A new controller ID changes which controller the control answers to, so it registers with
    // its container again.
    if (link->destination == GetPlug(kControllerIdPlug))
        if (ug_container* owner = PatchOwnerContainer()) owner->RegisterControl(*this);
}

void ug_control::Resume() {
    ug_base::Resume();
    // Repeats the pause made in Open, after the base call, so that the unread input stays paused
    // once the module runs again.
    midi_in.SetPaused(true);
}

void ug_control::TakeStoredValues(const StoredValues& values) {
    // Numbers beyond the first 128 are dropped. The count also bounds every later index into the
    // array.
    program_count_ = int32_t(std::min<size_t>(values.numbers.size(), kMaxPrograms));
    per_program_ = values.per_program;
    current_program_ = per_program_ ? std::clamp(values.current_program, 0, kMaxPrograms - 1) : 0;
    // With no numbers the pointer stays null, and the count of 0 makes StoredValue return false
    // before touching it. The array is not replaced by later stores, so the audio thread can read
    // it without a lock.
    program_values_ = program_count_ > 0 ? std::make_unique<std::atomic<double>[]>(size_t(program_count_)) : nullptr;
    for (int32_t p = 0; p < program_count_; ++p) program_values_[size_t(p)].store(values.numbers[size_t(p)]);
}

void ug_control::StoreProgramValue(int32_t program, double value) {
    if (program < 0 || program >= program_count_) return;
    // The release store pairs with the acquire load in StoredValue: a thread that sees the new
    // number also sees what the writer did before storing it.
    program_values_[size_t(program)].store(value, std::memory_order_release);
}

bool ug_control::StoredValue(int32_t program, double& value) const {
    if (program_count_ <= 0) return false;
    if (program < 0) program = current_program_;
    // A program past the end takes the last stored number. With one number, program 5 reads entry
    // 0; with four, program 9 reads entry 3. The early return above guarantees at least one entry,
    // so the upper bound is never negative.
    program = std::clamp(program, 0, program_count_ - 1);
    value = program_values_[size_t(program)].load(std::memory_order_acquire);
    return true;
}

void ug_control::MarkDocumentChanged() { master->QueueDocumentRefresh(this); }

}  // namespace tl
