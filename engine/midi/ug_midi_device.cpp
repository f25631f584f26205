/*
 * Gives channel-filtered MIDI modules their two common plugs and their path from input to handler.
 * Process transfers the input through the channel setting before the base processing runs, and
 * HandleEvent later unpacks each MIDI event for OnMidiData.
 */
#include "engine/midi/ug_midi_device.h"

#include <utility>

namespace tl {

void ug_midi_device::ListInterface(InterfaceList& list) { ListDevicePlugs(list, "MIDI Channel", ""); }

void ug_midi_device::ListDevicePlugs(InterfaceList& list, std::string channel_help, std::string midi_in_help) {
    list.Add(kChannel, ValuePlug(&channel, DR_IN, DT_ENUM, "Channel", "0",
                             "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", IO_AUTO_AUDIO_IN | IO_IGNORE_PROGRAM_CHANGE, std::move(channel_help)));
    list.Add(kMidiIn, ValuePlug(&midi_in, DR_IN, DT_MIDI, "MIDI In", "", "", 0, std::move(midi_in_help)));
}

void ug_midi_device::Open() {
    ug_base::Open();
    SetRoutine(&ug_midi_device::IdleRoutine);
}

void ug_midi_device::Process(int32_t count) {
    TransferMidi(midi_in, channel, 0);
    ug_base::Process(count);
}

// The whole message travels in param1. Other kinds of event must still reach the base class.
void ug_midi_device::HandleEvent(ug_event* e) {
    if (e->kind == UET_MIDI)
        OnMidiData(e->time, uint32_t(e->param1));
    else
        ug_base::HandleEvent(e);
}

}  // namespace tl
