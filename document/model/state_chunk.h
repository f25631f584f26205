// The state chunk a host keeps for the patch container: every host
// parameter's value in every program (a bank) or in the current program (a
// preset), with the program names. All integers little-endian, texts in the
// archive's single-byte string form:
//   magic, N, N keys, P, P program names, N x P value texts.
// Keys are persistent identifiers (kStateChunkById) or, in chunks of older
// writers, names (kStateChunkByName).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tl::doc {

class CContainer;
class CControl;

inline constexpr int32_t kStateChunkById = 852154;
inline constexpr int32_t kStateChunkByName = 852218;

// Threads: the user-interface thread.
std::vector<uint8_t> WriteStateChunk(const CContainer& container, const std::vector<CControl*>& order, bool preset);

enum class StateChunkResult {
    kOk,
    kUnknownMagic,  // not a chunk of ours: nothing changed
    kIncomplete,    // some keys matched no parameter: the others were restored
    kDamaged,       // ends early or counts more than its bytes: nothing changed
};

// Restores what the chunk holds. A preset goes to the current program; a
// bank to programs 0..P-1. Each stored key is compared first with the
// parameter after the previous match, so equal identifiers are told apart by
// their order. A preset reads however many programs the chunk stores and
// applies the first. A damaged chunk is refused as a whole. Shows "Some
// parameters could not be loaded" once when a key matched nothing.
StateChunkResult ReadStateChunk(CContainer& container, const std::vector<CControl*>& order, const uint8_t* data,
                                size_t size, bool preset);

}  // namespace tl::doc
