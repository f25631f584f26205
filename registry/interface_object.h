// One plug description. Modules describe their plugs with a list of these in
// ListInterface; the registry keeps a copy per module type for the document
// and the editor, and the engine creates plugs from them.
//
// A description carries the address of the module member that holds the
// plug's value. The member's C++ type is checked against the datatype when the
// module is compiled (an unknown type does not compile).
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "registry/plug_types.h"

namespace tl {

class USampBlock;
class UMidiBuffer;
class midi_input;
class InputArray_Float;
class InputArray_Midi2;

// Run-time type of a description's value member.
enum class PlugValueType : int32_t {
    None,         // audio plugs (buffer_pointer_target instead) and bare plugs
    Int16,
    Bool,
    Int32,
    Float32,
    Float64,
    Text,
    SampBlock,
    MidiBuffer,   // member of type UMidiBuffer* that receives the output's ring
    MidiInput,
    InputArrayFloat,
    InputArrayMidi,
};

template <class T> struct PlugValueTypeOf;  // undefined: unknown member types do not compile
template <> struct PlugValueTypeOf<int16_t> { static constexpr PlugValueType value = PlugValueType::Int16; };
template <> struct PlugValueTypeOf<bool> { static constexpr PlugValueType value = PlugValueType::Bool; };
template <> struct PlugValueTypeOf<int32_t> { static constexpr PlugValueType value = PlugValueType::Int32; };
template <> struct PlugValueTypeOf<float> { static constexpr PlugValueType value = PlugValueType::Float32; };
template <> struct PlugValueTypeOf<double> { static constexpr PlugValueType value = PlugValueType::Float64; };
template <> struct PlugValueTypeOf<std::string> { static constexpr PlugValueType value = PlugValueType::Text; };
template <> struct PlugValueTypeOf<USampBlock> { static constexpr PlugValueType value = PlugValueType::SampBlock; };
template <> struct PlugValueTypeOf<UMidiBuffer*> { static constexpr PlugValueType value = PlugValueType::MidiBuffer; };
template <> struct PlugValueTypeOf<midi_input> { static constexpr PlugValueType value = PlugValueType::MidiInput; };
template <> struct PlugValueTypeOf<InputArray_Float> { static constexpr PlugValueType value = PlugValueType::InputArrayFloat; };
template <> struct PlugValueTypeOf<InputArray_Midi2> { static constexpr PlugValueType value = PlugValueType::InputArrayMidi; };

struct InterfaceObject {
    void* value_address = nullptr;
    int32_t datatype = DT_ENUM;
    float** buffer_pointer_target = nullptr;  // audio plugs: receives the sample buffer at Open
    int32_t direction = DR_IN;
    std::string help;
    std::string name;
    std::string default_value;  // "default" in the mini-syntax
    std::string range_or_list;
    int32_t flags = 0;
    PlugValueType value_type = PlugValueType::None;

    // Applies the audio-input rule: an audio input that is neither marked 0x1
    // nor 0x200 gets 0x1.
    void Normalise();
};

// A module's plug descriptions in plug order. Modules name their plugs with an
// enum and add each description under its enum value, so the enum and the
// list cannot drift apart: an index that is not the list's length is a
// programming error (std::logic_error naming the plug), raised whenever the
// list is made, first when the registry is built.
class InterfaceList {
public:
    // Construction: appends the description of plug `index`.
    void Add(int32_t index, InterfaceObject description);

    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const InterfaceObject& operator[](size_t i) const { return items_[i]; }
    InterfaceObject& operator[](size_t i) { return items_[i]; }
    const InterfaceObject& back() const { return items_.back(); }
    std::vector<InterfaceObject>::const_iterator begin() const { return items_.begin(); }
    std::vector<InterfaceObject>::const_iterator end() const { return items_.end(); }
    std::vector<InterfaceObject>::iterator begin() { return items_.begin(); }
    std::vector<InterfaceObject>::iterator end() { return items_.end(); }

private:
    static constexpr size_t kUsualPlugCount = 16;
    std::vector<InterfaceObject> items_;
};

// Audio (DT_FSAMPLE) plug. buffer_target is the module's float* member that
// receives the plug's buffer when the module opens; null if the module reads
// the block through SampleBuffer() instead.
InterfaceObject AudioPlug(float** buffer_target, int32_t direction, std::string name, std::string default_value,
                          std::string range_or_list = {}, int32_t flags = 0, std::string help = {});

// Plug whose value lives in a module member. Member type and datatype must
// agree (checked at compile time for the common cases).
template <class T>
InterfaceObject ValuePlug(T* member, int32_t direction, int32_t datatype, std::string name,
                          std::string default_value, std::string range_or_list = {}, int32_t flags = 0,
                          std::string help = {}) {
    InterfaceObject d;
    d.value_address = member;
    d.value_type = PlugValueTypeOf<std::remove_cv_t<T>>::value;
    d.datatype = datatype;
    d.direction = direction;
    d.name = std::move(name);
    d.default_value = std::move(default_value);
    d.range_or_list = std::move(range_or_list);
    d.flags = flags;
    d.help = std::move(help);
    d.Normalise();
    return d;
}

// Plug described by direction and datatype only (container "Spare" plugs and
// the like).
InterfaceObject BarePlug(int32_t direction, int32_t datatype, std::string name, std::string default_value,
                         std::string range_or_list = {}, int32_t flags = 0, std::string help = {});

}  // namespace tl
