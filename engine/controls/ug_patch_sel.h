// "Patch Select": selects the program of its container's patch memory. A
// program change arriving on "MIDI In" (or chosen on its panel) goes out on
// "MIDI Out" and makes every control of the container load that program.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/midi_buffer.h"
#include "engine/ug_base.h"

namespace tl {

class ug_patch_sel : public ug_base {
public:
    enum Plug : int32_t { kChannel, kMidiIn, kMidiOut };
    // Notification code: the user chose a program (value) on the panel.
    static constexpr int32_t kNotifyProgramChosen = 5;

    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_patch_sel>(); }
    // Construction.
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_patch_sel"; }
    void ListInterface(InterfaceList& list) override;
    // Construction: starts at its container's current program.
    void TakeStoredValues(const StoredValues& values) override;
    void Open() override;

    // Audio thread.
    void Process(int32_t count) override;
    void HandleEvent(ug_event* e) override;
    void OnUiNotify(int32_t code, int32_t value) override;
    // Audio thread: sends the current program on "MIDI Out" and to every
    // module of the patch.
    void SelectProgram();

    // Any thread: the program the audio thread selected last.
    int32_t CurrentProgram() const { return current_program_.load(); }

private:
    void SetCurrentProgram(int32_t program) { current_program_.store(program); }

    int16_t channel_ = 0;
    midi_input midi_in_;
    UMidiBuffer* midi_out_ = nullptr;
    std::atomic<int32_t> current_program_{0};
};

}  // namespace tl
