// "Controllers": turns MIDI controllers, channel pressure and pitch bend on
// its channel into voltages. Each of four "Type" inputs chooses a controller
// (0-31 are read with their fine partner, controller + 32, as one 14-bit
// value where a coarse 127 alone is 10 V); "Aftertouch" follows channel
// pressure (0-10 V) and "Bender" the bend (-10 V to just under +10 V). Every
// output glides to a new value over 1/60 s.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/midi/smart_output.h"
#include "engine/midi/ug_midi_device.h"

namespace tl {

class ug_midi_controllers final : public ug_midi_device {
public:
    static constexpr int32_t kSlots = 4;
    enum Plug : int32_t {
        kType1 = kDevicePlugCount, kType2, kType3, kType4,
        kAftertouch, kBender,
        kController1, kController2, kController3, kController4,
    };

    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_midi_controllers>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_midi_controllers"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;

protected:
    // Audio thread.
    void OnMidiData(SampleTime time, uint32_t data) override;

private:
    void Run(int32_t buffer_offset, int32_t sample_count);
    void Output(smart_output& output, SampleTime time, float value);

    std::array<int16_t, kSlots> types_{1, 2, 3, 4};
    std::array<int32_t, kSlots> values_{};  // 14-bit
    // Ramp lengths are set at Open, from the sample rate.
    std::array<smart_output, kSlots> controllers_{smart_output{smart_output::kLinear, 1}, smart_output{smart_output::kLinear, 1},
                                                  smart_output{smart_output::kLinear, 1}, smart_output{smart_output::kLinear, 1}};
    smart_output aftertouch_{smart_output::kLinear, 1};
    smart_output bender_{smart_output::kLinear, 1};
    int32_t ramp_ = 1;
};

}  // namespace tl
