/*
 * Converts channel messages into gliding output levels. OnMidiData decodes a message and passes
 * the level to Output, which starts a ramp on the matching smart_output and makes Run the active
 * routine. Run serves all six outputs and switches to the idle routine once none of them has
 * anything left to write.
 */
#include "engine/midi/ug_midi_controllers.h"

#include "engine/controls/ug_control.h"
#include "engine/midi/midi_values.h"
#include "engine/tl_audio_master.h"

namespace tl {

namespace {

constexpr float kFullScale = 1.0f / 16256.0f;  // a coarse 127 alone is 1.0

}  // namespace

void ug_midi_controllers::ListInterface(InterfaceList& list) {
    ug_midi_device::ListInterface(list);
    const char* defaults[kSlots] = {"1", "2", "3", "4"};
    for (int32_t i = 0; i < kSlots; ++i)
        list.Add(kType1 + i, ValuePlug(&types_[size_t(i)], DR_IN, DT_ENUM, "Type", defaults[i], kMidiControllerList,
                                       IO_AUTO_AUDIO_IN,
                                       "Choose which MIDI controller you want converted to a Voltage output"));
    list.Add(kAftertouch, AudioPlug(nullptr, DR_OUT, "Aftertouch", ""));
    list.Add(kBender, AudioPlug(nullptr, DR_OUT, "Bender", ""));
    for (int32_t i = 0; i < kSlots; ++i) list.Add(kController1 + i, AudioPlug(nullptr, DR_OUT, "Controller", ""));
}

void ug_midi_controllers::Open() {
    ug_midi_device::Open();
    // At 44100 Hz this is 735 samples.
    ramp_ = int32_t(master->sample_rate() / 60.0f);
    for (int32_t i = 0; i < kSlots; ++i) controllers_[size_t(i)].Attach(this, GetPlug(kController1 + i));
    aftertouch_.Attach(this, GetPlug(kAftertouch));
    bender_.Attach(this, GetPlug(kBender));
    // Fills the outputs' blocks once, then sleeps.
    SetRoutine(&ug_midi_controllers::Run);
}

void ug_midi_controllers::Output(smart_output& output, SampleTime time, float value) {
    Wake();
    output.SetValue(time, value, ramp_);
    // Run may have put the idle routine in place since the last change; without this line the new
    // ramp would never be written.
    SetRoutine(&ug_midi_controllers::Run);
}

void ug_midi_controllers::OnMidiData(SampleTime time, uint32_t data) {
    const int32_t d1 = int32_t((data >> 8) & 0x7F);
    const int32_t d2 = int32_t((data >> 16) & 0x7F);
    switch (data & 0xF0) {
    case 0xB0:
        // The loop goes on after a match because several slots may be set to the same controller.
        for (size_t i = 0; i < size_t(kSlots); ++i) {
            const int32_t type = types_[i];
            // An exact match is tested first, so a slot set to 33 takes controller 33 as its
            // coarse value, while a slot set to 1 takes the same message as its fine half. For
            // that slot, coarse 100 then fine 20 gives 12820, about 0.789.
            if (d1 == type) {
                values_[i] = (values_[i] & 0x7F) | d2 << 7;
            } else if (type >= 0 && type < 32 && d1 == type + 32) {
                values_[i] = (values_[i] & ~0x7F) | d2;
            } else {
                continue;
            }
            Output(controllers_[i], time, float(values_[i]) * kFullScale);
        }
        break;
    case 0xD0: Output(aftertouch_, time, float(d1) * kPressureScale); break;
    // The first data byte holds the low seven bits. Bytes 0 and 64 make 8192, which gives 0 at the
    // centre.
    case 0xE0: Output(bender_, time, float(d1 + 128 * d2 - 8192) * kBendScale); break;
    default: break;
    }
}

void ug_midi_controllers::Run(int32_t offset, int32_t count) {
    bool all_static = true;
    for (smart_output& c : controllers_) c.Run(offset, count, all_static);
    aftertouch_.Run(offset, count, all_static);
    bender_.Run(offset, count, all_static);
    // A single output that wrote samples clears the shared flag and keeps Run active for the next
    // call.
    if (all_static) SetRoutine(&ug_midi_controllers::IdleRoutine);
}

}  // namespace tl
