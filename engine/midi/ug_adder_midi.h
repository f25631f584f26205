// "MIDI Adder2": merges every MIDI stream wired to its multi-input into one
// stream in time order. The engine inserts it where a second source meets an
// ordinary MIDI input.
#pragma once

#include <memory>
#include <string_view>

#include "engine/input_array.h"
#include "engine/ug_base.h"

namespace tl {

class ug_adder_midi : public ug_base {
public:
    // The layout of the float adder (engine/ug_adder.h): the engine inserts either alike.
    enum Plug : int32_t { kOutput, kInputs };
    ug_adder_midi();
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_adder_midi>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_adder_midi"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread: merges pending input events, then the base processing.
    void Process(int32_t count) override;

private:
    UMidiBuffer* midi_out_ = nullptr;
    InputArray_Midi2 inputs_;
};

}  // namespace tl
