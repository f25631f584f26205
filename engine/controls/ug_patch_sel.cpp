/*
 * Turns MIDI program changes and panel choices into a selected program and announces it. Both
 * routes store the program before calling SelectProgram, which reads it back, writes it to the
 * MIDI output and then broadcasts it to the patch. A MIDI message naming the current program is
 * dropped, while a panel choice is sent even when it repeats the current one.
 */
#include "engine/controls/ug_patch_sel.h"

#include <algorithm>

#include "engine/tl_audio_master.h"
#include "engine/ug_container.h"

namespace tl {

namespace {

constexpr uint32_t kProgramChange = 0xC0;
constexpr int32_t kLastProgram = 127;

}  // namespace

void ug_patch_sel::ListInterface(InterfaceList& list) {
    list.Add(kChannel, ValuePlug(&channel_, DR_IN, DT_ENUM, "Channel", "0",
                             "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", IO_AUTO_AUDIO_IN | IO_IGNORE_PROGRAM_CHANGE, "MIDI Channel"));
    list.Add(kMidiIn, ValuePlug(&midi_in_, DR_IN, DT_MIDI, "MIDI In", "", "", 0));
    list.Add(kMidiOut, ValuePlug(&midi_out_, DR_OUT, DT_MIDI, "MIDI Out", "", "", 0,
                             "Transmits MIDI Program change messages"));
}

void ug_patch_sel::TakeStoredValues(const StoredValues& values) {
    SetCurrentProgram(std::clamp(values.current_program, 0, kLastProgram));
}

void ug_patch_sel::Open() {
    ug_base::Open();
    SetRoutine(&ug_patch_sel::IdleRoutine);
}

void ug_patch_sel::Process(int32_t count) {
    // Tested before the transfer, so the module turns idle in a call that starts with no MIDI
    // waiting.
    if (midi_in_.IsEmpty()) SetRoutine(&ug_patch_sel::IdleRoutine);
    TransferMidi(midi_in_, channel_, 0);
    ug_base::Process(count);
}

void ug_patch_sel::HandleEvent(ug_event* e) {
    if (e->kind != UET_MIDI) {
        ug_base::HandleEvent(e);
        return;
    }
    const uint32_t data = uint32_t(e->param1);
    // The low byte is the status, and the mask removes its channel bits. For 0x05C2 the kind is
    // 0xC0 and the program 5.
    if ((data & 0xF0) != kProgramChange) return;
    const int32_t program = int32_t((data >> 8) & 0x7F);
    if (program == CurrentProgram()) return;
    SetCurrentProgram(program);
    SelectProgram();
    master->QueueDocumentRefresh(this);
}

void ug_patch_sel::OnUiNotify(int32_t code, int32_t value) {
    ug_base::OnUiNotify(code, value);
    if (code != kNotifyProgramChosen) return;
    // A value outside 0-127 leaves the program alone, and SelectProgram then resends the current
    // one.
    if (value >= 0 && value <= kLastProgram) SetCurrentProgram(value);
    SelectProgram();
}

void ug_patch_sel::SelectProgram() {
    if (!(flags & UG_OPEN)) return;
    const int32_t program = CurrentProgram();
    // A channel outside 1-16 from a damaged document must not change the
    // message's kind.
    const uint32_t message = uint32_t(program) * 256u + uint32_t(std::clamp<int32_t>(channel_, 0, 15)) + kProgramChange;
    UPlug* out = GetPlug(kMidiOut);
    // Packed the way HandleEvent unpacks it: program 5 with channel value 2 gives 1280 + 2 + 192 =
    // 0x05C2.
    midi_out_->Write(clock, message);
    SendStatus(out, clock, ST_ONE_OFF);
    WakeReceivers(out);
    if (container && patch_owner) container->BroadcastProgramChange(patch_owner, program);
}

}  // namespace tl
