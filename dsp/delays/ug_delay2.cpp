/*
 * Gives the shared delay line a center of 1.0, so +10 V reads the full delay.
 */
#include "dsp/delays/ug_delay2.h"

namespace tl {

namespace {

constexpr ug_delay::ModulationRange kDelay2Range{
    1.0f, "10", "10,0,10,0", "Varies the delay time dynamically ( 0 to 10V )", "1.0"};

}  // namespace

ug_delay2::ug_delay2() : ug_delay(kDelay2Range) {}

}  // namespace tl
