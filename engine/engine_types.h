// Basic engine types.
#pragma once

#include <cstdint>

namespace tl {

// Samples since the engine started. 64 bits: a long render never wraps.
using SampleTime = uint64_t;

// Plug statuses: how an output's value behaves from now on.
enum : int32_t {
    ST_STOP = 0,     // constant
    ST_ONE_OFF = 1,  // took a new value once, constant again
    ST_RUN = 2,      // changes every sample
};

}  // namespace tl
