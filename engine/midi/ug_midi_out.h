// "MIDI Out": a system MIDI output's place in a patch. The plug-in has no
// system MIDI output (MIDI for the host leaves through the patch's own MIDI
// output), so it takes whatever reaches it and lets it go.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/midi_buffer.h"
#include "engine/ug_base.h"

namespace tl {

class ug_midi_out final : public ug_base {
public:
    enum Plug : int32_t { kMidiIn };

    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_midi_out>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_midi_out"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread.
    void Process(int32_t count) override;

private:
    midi_input midi_in_;
};

}  // namespace tl
