// "MIDI Adder2" (and the obsolete "MIDI Adder"): merges every MIDI stream
// wired to its multi-input into one stream in time order, ties going to the
// input listed last. The engine inserts it where a second source meets an
// ordinary MIDI input. Events move slice by slice: one dated in a later
// slice waits in its input (and keeps the module awake), so a source that
// writes ahead cannot overtake one that writes later for an earlier sample.
// An event that arrives dated before what was already sent leaves at that
// time, so the merged stream never goes back in time.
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
    // Audio thread: merges the events due in this slice, then the base
    // processing.
    void Process(int32_t count) override;
    bool CanSleep() const override;

private:
    UMidiBuffer* midi_out_ = nullptr;
    mutable InputArray_Midi2 inputs_;  // CanSleep looks at the readers
    SampleTime last_time_ = 0;
};

}  // namespace tl
