// The process-wide registry of shared lookup tables, found by name and key.
//
// The key is what the contents were computed for: the engine's sample rate
// truncated to an integer, or -1 for tables that do not depend on it. Each
// (name, key) pair gets its own table, filled once and never refilled or
// freed while the process runs: two engines at different sample rates in one
// process each read their own contents, and a pointer handed out stays valid
// for the life of every module that holds it.
//
// Construction thread only (module Open); guarded by a mutex because engines
// of several plug-in instances may be built on different threads. The audio
// thread only reads tables that are already filled.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "dsp/tables/lookup_table.h"

namespace tl::dsp {

// Key for tables that do not depend on the sample rate.
inline constexpr int32_t kNoSampleRateKey = -1;

// Returns the table for (name, key), calling fill on it first if it has never
// been filled. fill sets the size and every entry; the table is marked valid
// afterwards. Names compare byte for byte.
ULookup& get_shared_lookup(std::string_view name, int32_t key,
                           const std::function<void(ULookup&)>& fill);
ULookup_Integer& get_shared_lookup_integer(std::string_view name, int32_t key,
                                           const std::function<void(ULookup_Integer&)>& fill);

// Number of registered tables, for tests.
size_t shared_lookup_count();

}  // namespace tl::dsp
