// "Notesource": the type of the note sources' common base. It is not
// offered for insertion; a document that names it still loads, and the
// module does nothing: it has the base's two plugs, never reads its MIDI
// input (whose writers do not wait for it) and never leaves its sleep.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/midi_buffer.h"
#include "engine/ug_base.h"

namespace tl {

class ug_notesource_inert final : public ug_base {
public:
    enum Plug : int32_t { kMidiIn, kChannel };

    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_notesource_inert>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    // The engine class the type names.
    std::string_view ClassName() const override { return "ug_notesource"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    void Resume() override;

private:
    midi_input midi_in_;
    int16_t channel_ = 0;
};

}  // namespace tl
