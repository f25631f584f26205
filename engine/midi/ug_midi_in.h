// "MIDI In": a system MIDI input's place in a patch. It copies what arrives
// in its own input ring to "MIDI Data", dating events older than its clock at
// the clock and dropping active sensing (0xFE). The plug-in has no system
// MIDI input, so nothing writes to the ring there; host MIDI reaches a patch
// through the patch's own MIDI input.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/midi_buffer.h"
#include "engine/ug_base.h"

namespace tl {

class ug_midi_in final : public ug_base {
public:
    enum Plug : int32_t { kMidiData };

    ug_midi_in();
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_midi_in>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_midi_in"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;

    // Audio thread: the ring a MIDI input writes to (then Wake the module).
    UMidiBuffer& InputRing() { return input_ring_; }
    void Process(int32_t count) override;

private:
    UMidiBuffer* midi_out_ = nullptr;
    UMidiBuffer input_ring_;
    midi_input input_;
};

}  // namespace tl
