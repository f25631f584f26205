// Vocabulary shared by the registry, the document and the engine: plug
// directions, plug datatypes and the flag bits of a plug description.
#pragma once

#include <cstdint>
#include <string_view>

namespace tl {

// Plug directions (stored in documents: the values never change).
enum : int32_t {
    DR_IN = 0,
    DR_OUT = 1,
    DR_CONTAINER_IO = 2,  // passes a connection through a container boundary
    DR_PARAMETER = 3,     // a value set on the module, not wired
    DR_UNKNOWN = -1,      // a plug whose description is missing
};

// Plug datatypes (stored in documents: the values never change).
enum : int32_t {
    DT_ENUM = 0,     // int16_t, usually with a range or enumeration list
    DT_TEXT = 1,     // std::string
    DT_MIDI = 2,     // UMidiBuffer on outputs, midi_input on inputs
    DT_DOUBLE = 3,   // double
    DT_BOOL = 4,     // bool (one byte), non-zero is true
    DT_FSAMPLE = 5,  // one USampBlock; texts are volts, stored x 0.1
    DT_FLOAT = 6,    // float
    DT_UNKNOWN = -1, // a plug whose description is missing
};

// Bits of InterfaceObject::flags (a description's plug flags). Documents
// store them with each plug; the values never change.
enum : int32_t {
    IO_AUTO_AUDIO_IN = 0x1,          // added to every polyphony-sensitive audio input
    IO_IGNORE_PROGRAM_CHANGE = 0x2,  // a control that takes the plug over ignores program changes
    IO_COPIES_NAMES = 0x4,           // a connected plug takes the name of its other end
    IO_AUTO_DUPLICATE = 0x8,         // one unconnected spare always exists
    IO_EDITOR_HINT = 0x10,           // read only by the desktop editor; carried unchanged
    IO_VALUE_FROM_DOCUMENT = 0x20,   // output whose value text the document sends
    IO_BARE = 0x40,                  // engine plug has no value address
    IO_MULTI_INPUT = 0x80,           // every wire joins the plug's input array
    IO_HIDDEN = 0x100,               // not offered for wiring by the desktop editor; carried unchanged
    IO_NOT_POLY_SENSITIVE = 0x200,   // an audio input that does not make its module polyphonic
    IO_SPARE = IO_BARE | IO_AUTO_DUPLICATE | IO_COPIES_NAMES,  // "Spare" plugs of containers and IO modules
};

// "in", "out", "container io", "parameter"; anything else "unknowen".
std::string_view DirectionName(int32_t direction);
// "enum", "text", "midi", "double", "bool", "audio", "float"; else "unknown".
std::string_view DatatypeName(int32_t datatype);

}  // namespace tl
