// Per-sample loops over block buffers, written four samples a step so that
// the compiler turns them into vector instructions at -O2 as well as -O3
// (its -O2 cost model vectorises no loop that needs a scalar remainder, but
// packs four independent statements). Element by element, the same
// operations as a plain loop: results do not change.
//
// The buffers passed must not overlap (each module writes its own output
// buffer, and a module never reads its own output: feedback is refused).
// Any thread; nothing allocates.
#pragma once

#include <cstdint>

namespace tl {

// out[k] = op(in[k]).
template <class Op>
inline void MapSamples(const float* __restrict in, float* __restrict out, int32_t count, Op op) {
    int32_t k = 0;
    for (; k + 4 <= count; k += 4) {
        out[k] = op(in[k]);
        out[k + 1] = op(in[k + 1]);
        out[k + 2] = op(in[k + 2]);
        out[k + 3] = op(in[k + 3]);
    }
    for (; k < count; ++k) out[k] = op(in[k]);
}

// out[k] = op(a[k], b[k]).
template <class Op>
inline void MapSamples(const float* __restrict a, const float* __restrict b, float* __restrict out, int32_t count,
                       Op op) {
    int32_t k = 0;
    for (; k + 4 <= count; k += 4) {
        out[k] = op(a[k], b[k]);
        out[k + 1] = op(a[k + 1], b[k + 1]);
        out[k + 2] = op(a[k + 2], b[k + 2]);
        out[k + 3] = op(a[k + 3], b[k + 3]);
    }
    for (; k < count; ++k) out[k] = op(a[k], b[k]);
}

// out[k] += in[k].
inline void AddSamples(const float* __restrict in, float* __restrict out, int32_t count) {
    int32_t k = 0;
    for (; k + 4 <= count; k += 4) {
        out[k] += in[k];
        out[k + 1] += in[k + 1];
        out[k + 2] += in[k + 2];
        out[k + 3] += in[k + 3];
    }
    for (; k < count; ++k) out[k] += in[k];
}

}  // namespace tl
