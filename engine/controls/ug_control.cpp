#include "engine/controls/ug_control.h"

#include <algorithm>
#include <cstring>

#include "engine/tl_audio_master.h"
#include "engine/ug_container.h"

namespace tl {


void ug_control::ListInterface(InterfaceList& list) {
    list.Add(kChannelPlug, ValuePlug(&channel, DR_IN, DT_ENUM, "Channel", "0",
                             "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", IO_HIDDEN | IO_IGNORE_PROGRAM_CHANGE | IO_AUTO_AUDIO_IN, "MIDI Channel"));
    list.Add(kMidiInPlug, ValuePlug(&midi_in, DR_IN, DT_MIDI, "MIDI In", "0", "", IO_HIDDEN,
                             "Use this to automate the control from a MIDI sequence"));
    list.Add(kMidiOutPlug, ValuePlug(&midi_out, DR_OUT, DT_MIDI, "MIDI Out", "", "", IO_HIDDEN,
                             "Sends MIDI controller messages when control is changed"));
    list.Add(kControllerIdPlug, ValuePlug(&controller_id, DR_PARAMETER, DT_ENUM, "MIDI Controller ID", "-1", kMidiControllerList, IO_AUTO_AUDIO_IN,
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
    owner_container_ = dynamic_cast<ug_container*>(patch_owner);
    if (owner_container_) owner_container_->RegisterControl(*this);
}

void ug_control::HandleEvent(ug_event* e) {
    switch (e->kind) {
    case UET_CONTROLLER_VALUE: {
        float value;
        std::memcpy(&value, &e->param2, sizeof value);
        OnControllerValue(value);
        break;
    }
    case UET_PROG_CHANGE:
        if (ignore_program_change) break;
        if (per_program_) current_program_ = std::clamp(e->param1, 0, kMaxPrograms - 1);
        LoadFromPatch(e->param1, false);
        if (ug_container* owner = PatchOwnerContainer()) owner->SendToAutomation(clock, *this);
        break;
    default: ug_base::HandleEvent(e); break;
    }
}

void ug_control::OnUiNotify(int32_t code, int32_t value) {
    ug_base::OnUiNotify(code, value);
    if ((code == kNotifyValueEdited || code == kNotifyValueLoaded) && per_program_)
        current_program_ = std::clamp(value, 0, kMaxPrograms - 1);
    if (code == kNotifyValueEdited) {
        LoadFromPatch(-1, true);
        if (ug_container* owner = PatchOwnerContainer()) owner->SendToAutomation(clock, *this);
    } else if (code == kNotifyValueLoaded) {
        LoadFromPatch(-1, false);
    }
}

void ug_control::OnPlugStateChange(SampleTime time, Link* link, int32_t status) {
    if (link->destination == GetPlug(kControllerIdPlug))
        if (ug_container* owner = PatchOwnerContainer()) owner->RegisterControl(*this);
}

void ug_control::Resume() {
    ug_base::Resume();
    midi_in.SetPaused(true);
}

void ug_control::TakeStoredValues(const StoredValues& values) {
    program_count_ = int32_t(std::min<size_t>(values.numbers.size(), kMaxPrograms));
    per_program_ = values.per_program;
    current_program_ = per_program_ ? std::clamp(values.current_program, 0, kMaxPrograms - 1) : 0;
    program_values_ = program_count_ > 0 ? std::make_unique<std::atomic<double>[]>(size_t(program_count_)) : nullptr;
    for (int32_t p = 0; p < program_count_; ++p) program_values_[size_t(p)].store(values.numbers[size_t(p)]);
}

void ug_control::StoreProgramValue(int32_t program, double value) {
    if (program < 0 || program >= program_count_) return;
    program_values_[size_t(program)].store(value, std::memory_order_release);
}

bool ug_control::StoredValue(int32_t program, double& value) const {
    if (program_count_ <= 0) return false;
    if (program < 0) program = current_program_;
    program = std::clamp(program, 0, program_count_ - 1);
    value = program_values_[size_t(program)].load(std::memory_order_acquire);
    return true;
}

void ug_control::MarkDocumentChanged() { master->QueueDocumentRefresh(this); }

}  // namespace tl
