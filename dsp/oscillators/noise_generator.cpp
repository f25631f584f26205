/*
 * Gives every caller the same function-local noise state, initially 0.
 */
#include "dsp/oscillators/noise_generator.h"

namespace tl::dsp {

std::atomic<uint32_t>& SharedNoiseState() {
    static std::atomic<uint32_t> state{0};
    return state;
}

}  // namespace tl::dsp
