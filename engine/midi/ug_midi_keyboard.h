// "KeyBoard": the panel keyboard's engine side. A key pressed on the panel
// (notification 3, value = note) sends a note-on of velocity 90 on the
// module's channel; a key released (notification 4) sends a note-off of
// velocity 64. Both leave at the sample the notification is handled.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/midi_buffer.h"
#include "engine/ug_base.h"

namespace tl {

class ug_midi_keyboard final : public ug_base {
public:
    enum Plug : int32_t { kChannel, kMidiOut };
    // Notification codes from the panel.
    enum : int32_t { kNotifyKeyDown = 3, kNotifyKeyUp = 4 };

    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_midi_keyboard>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_midi_keyboard"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;

    // Audio thread.
    void OnUiNotify(int32_t code, int32_t value) override;

private:
    int16_t channel_ = 0;
    UMidiBuffer* midi_out_ = nullptr;
};

}  // namespace tl
