// A timed engine event. Events come from the engine's preallocated pool
// (EventPool) and are owned by the queue that holds them; nothing about them
// allocates once the engine runs.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/engine_types.h"

namespace tl {

class EventProcessor;
class ug_base;
struct Link;
class Voice;

enum : int32_t {
    UET_STAT_CHANGE = 0,   // param1 status, param2 value (by datatype), link
    UET_SUSPEND = 1,       // voice
    UET_MIDI = 2,          // param1 packed message, param2 receiver's tag
    UET_RUN_FUNCTION = 3,  // routine called on the receiving module
    UET_IO_FUNC = 4,       // io_function called with target, by the master
    UET_UI_NOTIFY = 5,     // param1 code, param2 value
    UET_PROG_CHANGE = 6,   // param1 program
    UET_FIRST_MODULE_KIND = 7,
};

// Voice note events, sent by a container to a voice's note source.
enum : int32_t {
    UET_NOTE_ON = 7,           // param1 channel, param2 note, velocity
    UET_NOTE_OFF = 8,          // param1 channel, param2 note
    UET_NOTE_STOLEN = 9,       // param1 channel, param2 note, velocity (64)
    UET_PITCH_BEND = 10,       // param1 signed bend, -8192 to 8191
    UET_CHANNEL_PRESSURE = 11, // param1 pressure 0-127
};

// A MIDI controller value for a panel control: param1 controller number,
// param2 the value normalised to 0-1 (the bits of a 32-bit float).
enum : int32_t {
    UET_CONTROLLER_VALUE = 15,
};

// Member routine of a module, scheduled with UET_RUN_FUNCTION.
using EventRoutine = void (ug_base::*)();
// Routine run by the master with UET_IO_FUNC.
using IoFunction = void (*)(ug_base& target);

struct ug_event {
    SampleTime time = 0;
    int32_t kind = 0;
    int32_t param1 = 0;
    int32_t param2 = 0;
    int32_t velocity = 0;        // voice note events
    Link* link = nullptr;        // UET_STAT_CHANGE: the link whose source changed
    Voice* voice = nullptr;      // UET_SUSPEND
    ug_base* target = nullptr;   // UET_IO_FUNC
    EventRoutine routine = nullptr;
    IoFunction io_function = nullptr;

    // Queue links (owned by the queue or the pool's free list).
    ug_event* prev = nullptr;
    ug_event* next = nullptr;
};

// "UET_STAT_CHANGE" ... "UET_PROG_CHANGE"; any other kind "UnKnowen".
std::string_view EventKindName(int32_t kind);

}  // namespace tl
