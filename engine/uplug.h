// Plugs of engine modules and the links between them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_types.h"
#include "engine/midi_buffer.h"
#include "engine/usamp_block.h"
#include "registry/interface_object.h"

namespace tl {

class ug_base;
class UPlug;

// Bits of UPlug::plug_flags.
enum : int32_t {
    PF_POLY_SENSITIVE = 0x2,     // the description lacks 0x200
    PF_FROM_NOTE_SOURCE = 0x4,   // polyphony analysis mark
    PF_MULTI_INPUT = 0x10,       // description flag 0x80
    PF_VALUE_CHANGED = 0x20,     // a ST_ONE_OFF is due
};

// One connection. Kept in the link lists of both plugs; deleted by
// UPlug::RemoveLink or with either plug.
struct Link {
    UPlug* source;
    UPlug* destination;
};

class UPlug {
public:
    // Construction: plug of `owner` from a description (value address,
    // datatype, direction, flags).
    UPlug(ug_base* owner, const InterfaceObject& description);
    // Construction: bare plug (direction and datatype only).
    UPlug(ug_base* owner, int32_t direction, int32_t datatype, int32_t plug_flags = 0);
    virtual ~UPlug();
    UPlug(const UPlug&) = delete;
    UPlug& operator=(const UPlug&) = delete;

    // The input a parameter plug feeds; nullptr for ordinary plugs.
    virtual UPlug* GetTargetPlug() const { return nullptr; }

    // Construction: gives a DT_MIDI plug its ring (outputs) or reader
    // (inputs) when the description named no member for it.
    void CreateMidiBuffer();

    // Construction: connection bookkeeping.
    static Link* AddLink(UPlug* source, UPlug* destination);
    static void RemoveLink(Link* link);

    bool IsInput() const { return direction == DR_IN || direction == DR_PARAMETER; }
    bool IsMultiInput() const { return (plug_flags & PF_MULTI_INPUT) != 0; }
    // Follows redirect links to the plug connections really go to.
    UPlug* Final();

    // DT_MIDI: the ring of an output, the reader of an input.
    UMidiBuffer* midi_buffer() const;
    midi_input* midi_reader() const;

    float** buffer_pointer_target = nullptr;
    ug_base* owner;
    void* value = nullptr;
    int32_t direction;
    int32_t datatype;
    int32_t plug_flags = 0;
    PlugValueType value_type = PlugValueType::None;
    UPlug* redirect = nullptr;
    std::vector<Link*> links;
    std::unique_ptr<UMidiBuffer> owned_midi_buffer;
    std::unique_ptr<midi_input> owned_reader;
    int32_t status = ST_STOP;
    SampleTime last_one_off_time = 0;
    bool one_off_pending = false;  // last_one_off_time is meaningful
};

// A hidden output that supplies the value of an input that has no other
// source. Its storage is chosen by datatype.
class UParameter final : public UPlug {
public:
    // Construction: parameter for `target` (an input), owned by `owner` (the
    // container's parameter holder), with the value given as text.
    UParameter(ug_base* owner, UPlug* target, int32_t block_size);
    UPlug* GetTargetPlug() const override { return target_; }

    // Construction / UI thread (then notify the owner with code 1): store a
    // value from its text form.
    void SetValueFromText(const std::string& text);

private:
    UPlug* target_;
    int16_t enum_value_ = 0;
    std::string text_value_;
    double double_value_ = 0;
    bool bool_value_ = false;
    float float_value_ = 0;
    std::unique_ptr<USampBlock> block_;
};

}  // namespace tl
