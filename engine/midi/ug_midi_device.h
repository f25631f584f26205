// Base of the modules that receive MIDI on one channel (or all): the events
// of "MIDI In" that pass the channel become timed UET_MIDI events, handled in
// OnMidiData at their exact sample.
#pragma once

#include <cstdint>
#include <string>

#include "engine/midi_buffer.h"
#include "engine/ug_base.h"

namespace tl {

class ug_midi_device : public ug_base {
public:
    enum DevicePlug : int32_t { kChannel, kMidiIn, kDevicePlugCount };
    // Construction: "Channel" and "MIDI In"; derived classes append theirs.
    void ListInterface(InterfaceList& list) override;
    // Construction: sleeps until MIDI arrives.
    void Open() override;

    // Audio thread.
    void Process(int32_t count) override;
    void HandleEvent(ug_event* e) override;

protected:
    // Construction: "Channel" and "MIDI In" with a type's own help texts.
    void ListDevicePlugs(InterfaceList& list, std::string channel_help, std::string midi_in_help);
    // Audio thread: one message (status in bits 0-7) that passed the channel.
    virtual void OnMidiData(SampleTime time, uint32_t data) {}

    int16_t channel = 0;  // "Channel": -1 all, 0-15
    midi_input midi_in;
};

}  // namespace tl
