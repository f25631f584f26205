// "MIDI Automator": incoming controller messages move the panel controls of
// its container. Keeps the 14-bit values of controllers 0-31 (most and least
// significant halves arrive as separate messages) and the selected
// registered and non-registered parameter numbers, and hands each value
// (0-1) to the container, which passes it to the controls listed under that
// controller.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/midi/ug_midi_device.h"

namespace tl {

class ug_midi_automator final : public ug_midi_device {
public:
    enum Plug : int32_t { kMidiOut = kDevicePlugCount, kHiddenOut };
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_midi_automator>(); }
    ug_midi_automator();
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_midi_automator"; }
    void ListInterface(InterfaceList& list) override;

protected:
    // Audio thread.
    void OnMidiData(SampleTime time, uint32_t data) override;

private:
    // The full scale of a 14-bit controller value: a most significant half of
    // 127 alone is 1.0.
    static constexpr float kFullScale = 1.0f / 16256.0f;

    std::array<int32_t, 32> values_{};  // 14-bit values of controllers 0-31
    int32_t rpn_ = -1;                  // selected registered parameter, -1 none
    int32_t nrpn_ = -1;                 // selected non-registered parameter, -1 none
    // "MIDI Out" and "Hidden Output": the companion "MIDI Automator Output"
    // is what sends controller messages; these rings stay empty.
    UMidiBuffer* midi_out_ = nullptr;
    UMidiBuffer* hidden_out_ = nullptr;
};

}  // namespace tl
