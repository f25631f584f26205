// "MIDI Automator Output": the sending half of a container's MIDI
// automation, made by the engine beside each "MIDI Automator". A panel
// control that moves sends its value through it as controller messages, in
// the form the automator reads back: a 14-bit pair (controller and
// controller + 32) for controllers 0-31, the coarse value alone for others,
// and for the non-registered (99) and registered (101) parameter controllers
// first the parameter number (99/98 or 101/100), then the value on
// controller 9 (9 and 41). Its hidden input only places it after the
// controls in the run order.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/midi_buffer.h"
#include "engine/ug_base.h"

namespace tl {

class ug_midi_automator;

class ug_midi_automator_out final : public ug_base {
public:
    enum Plug : int32_t { kMidiOut, kHiddenIn };

    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_midi_automator_out>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_midi_automator_out"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;

    // Construction: the automator whose channel the messages use.
    void SetAutomator(const ug_midi_automator* automator) { automator_ = automator; }
    // Audio thread: a control's value (0-1; outside values are clamped, NaN
    // is 0) for controller (< 0: none) and, for 99 and 101, parameter
    // number nrpn, at time. Nothing when the output leads nowhere, or when
    // time lies before what was sent already.
    void SendController(SampleTime time, int32_t controller, int32_t nrpn, float value);

private:
    void SendPair(SampleTime time, uint32_t channel, int32_t controller, int32_t value);

    UMidiBuffer* midi_out_ = nullptr;
    midi_input hidden_in_;
    const ug_midi_automator* automator_ = nullptr;
    SampleTime last_time_ = 0;
};

}  // namespace tl
