/*
 * Gives engine plugs their storage and keeps the two-sided record of the connections between them.
 * A plug built from a description works on memory its module names or, for MIDI, on a ring or
 * reader it makes itself; a parameter plug brings its own storage and serves as the source of one
 * input. AddLink enters a Link in the lists of both plugs, and RemoveLink or a plug's destructor
 * takes it out of both before deleting it, so neither list keeps a dangling pointer.
 */
#include "engine/uplug.h"

#include <algorithm>
#include <cstdlib>

#include "engine/input_array.h"
#include "engine/plug_value.h"
#include "engine/ug_base.h"

namespace tl {

UPlug::UPlug(ug_base* owner, const InterfaceObject& d)
    : buffer_pointer_target(d.buffer_pointer_target),
      owner(owner),
      value(d.value_address),
      direction(d.direction),
      datatype(d.datatype),
      value_type(d.value_type) {
    if ((d.flags & IO_NOT_POLY_SENSITIVE) == 0) plug_flags |= PF_POLY_SENSITIVE;
    if (d.flags & IO_MULTI_INPUT) plug_flags |= PF_MULTI_INPUT;
    // This must follow the flag lines, since IsMultiInput reads plug_flags. A MIDI multi-input
    // keeps its described value, which RemoveLink casts to InputArray_Midi2; a reader stored there
    // would be taken for the wrong type.
    if (datatype == DT_MIDI && !IsMultiInput()) CreateMidiBuffer();
    // Texts are copied into inputs on the audio thread: room up front keeps
    // ordinary texts from allocating there.
    if (datatype == DT_TEXT && value && value_type == PlugValueType::Text)
        static_cast<std::string*>(value)->reserve(256);
}

UPlug::UPlug(ug_base* owner, int32_t direction, int32_t datatype, int32_t plug_flags)
    : owner(owner), direction(direction), datatype(datatype), plug_flags(plug_flags) {}

UPlug::~UPlug() {
    // This plug's own value may already be gone with its module's members:
    // clean up only the other ends.
    while (!links.empty()) {
        // The link is popped first, so the erase RemoveLink makes on this plug's list finds
        // nothing. RemoveLink is needed when this plug is the source, because the other end's
        // input must let go of this plug's buffer.
        Link* link = links.back();
        links.pop_back();
        if (link->destination == this) {
            std::erase(link->source->links, link);
            delete link;
        } else {
            RemoveLink(link);
        }
    }
}

void UPlug::CreateMidiBuffer() {
    if (datatype != DT_MIDI) return;
    if (direction == DR_IN) {
        if (value_type == PlugValueType::MidiInput) return;  // the module's own reader
        owned_reader = std::make_unique<midi_input>();
        value = owned_reader.get();
        value_type = PlugValueType::MidiInput;
    } else {
        owned_midi_buffer = std::make_unique<UMidiBuffer>();
        // A description may name a UMidiBuffer* member that wants the ring.
        if (value_type == PlugValueType::MidiBuffer && value)
            *static_cast<UMidiBuffer**>(value) = owned_midi_buffer.get();
        // Overwriting value comes last: until here it held the address of the member that receives
        // the ring.
        value = owned_midi_buffer.get();
        value_type = PlugValueType::MidiBuffer;
    }
}

UMidiBuffer* UPlug::midi_buffer() const {
    return datatype == DT_MIDI && !IsInput() ? static_cast<UMidiBuffer*>(value) : nullptr;
}

midi_input* UPlug::midi_reader() const {
    // A multi-input's value is an input array and not a midi_input, so it answers nullptr.
    return datatype == DT_MIDI && IsInput() && !IsMultiInput() ? static_cast<midi_input*>(value) : nullptr;
}

UPlug* UPlug::Final() {
    UPlug* p = this;
    // Redirects form chains of at most a few adders; the bound only guards
    // against a cycle made by a construction fault.
    for (int i = 0; i < 64 && p->redirect; ++i) p = p->redirect;
    return p;
}

Link* UPlug::AddLink(UPlug* source, UPlug* destination) {
    Link* link = new Link{source, destination};
    source->links.push_back(link);
    destination->links.push_back(link);
    return link;
}

// Detaches the input before the link is deleted. A multi-input drops just this link's entry, while
// a single input loses its reader's buffer or has its USampBlock pointer cleared, so it no longer
// points at the source's data.
void UPlug::RemoveLink(Link* link) {
    UPlug* dst = link->destination;
    if (dst->IsMultiInput() && dst->value) {
        if (dst->datatype == DT_FSAMPLE)
            static_cast<InputArray_Float*>(dst->value)->Remove(link);
        else if (dst->datatype == DT_MIDI)
            static_cast<InputArray_Midi2*>(dst->value)->Remove(link);
    } else if (dst->datatype == DT_MIDI && dst->midi_reader()) {
        dst->midi_reader()->SetBuffer(nullptr);
    } else if (dst->datatype == DT_FSAMPLE && dst->value) {
        *static_cast<USampBlock**>(dst->value) = nullptr;
    }
    std::erase(link->source->links, link);
    std::erase(dst->links, link);
    delete link;
}

UParameter::UParameter(ug_base* owner, UPlug* target, int32_t block_size)
    : UPlug(owner, DR_OUT, target->datatype), target_(target) {
    // A datatype outside these cases leaves value null and value_type None.
    switch (datatype) {
    case DT_ENUM: value = &enum_value_; value_type = PlugValueType::Int16; break;
    case DT_TEXT: value = &text_value_; value_type = PlugValueType::Text; break;
    case DT_DOUBLE: value = &double_value_; value_type = PlugValueType::Float64; break;
    case DT_BOOL: value = &bool_value_; value_type = PlugValueType::Bool; break;
    case DT_FLOAT: value = &float_value_; value_type = PlugValueType::Float32; break;
    case DT_FSAMPLE:
        block_ = std::make_unique<USampBlock>(block_size);
        value = block_.get();
        value_type = PlugValueType::SampBlock;
        break;
    default: break;
    }
}

void UParameter::SetValueFromText(const std::string& text) {
    // Sample inputs take a tenth of the written number: a parsed 5 fills the block with 0.5.
    if (datatype == DT_FSAMPLE)
        block_->Fill(float(ParseNumberText(text) * 0.1));
    else
        PlugValue(value, datatype).SetFromText(text);
}

}  // namespace tl
