// "GenProg Trigger": plays the one note of the patch-evolution analyser
// ("GenProg") into the reference synth or the synth under test: note 38 at
// velocity 100, released 10000 samples later.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/midi_buffer.h"
#include "engine/ug_base.h"

namespace tl {

class ug_genprog_trigger : public ug_base {
public:
    enum Plug : int32_t { kOriginalOut, kCloneOut };
    static constexpr int32_t kNote = 38;
    static constexpr int32_t kNoteLength = 10000;  // samples

    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_genprog_trigger>(); }
    // Construction.
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_genprog_trigger"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;

    // Audio thread (the analyser): plays the note at `time` (not before this
    // module's clock) into the Original (pass 1) or the Clone (pass 2).
    void Play(int32_t pass, SampleTime time);
    void HandleEvent(ug_event* e) override;

private:
    static constexpr int32_t kNoteOffEvent = UET_FIRST_MODULE_KIND + 13;
    UMidiBuffer* original_out_ = nullptr;
    UMidiBuffer* clone_out_ = nullptr;
};

}  // namespace tl
