/*
 * Lists the plugs through ug_math_base, with IO_AUTO_AUDIO_IN on "Input 2" only.
 */
#include "dsp/mixing/ug_math_mult.h"

namespace tl {

void ug_math_mult::ListInterface(InterfaceList& list) {
    ListPlugs(list, IO_NOT_POLY_SENSITIVE, IO_AUTO_AUDIO_IN, "The 2 inputs are Multiplied");
}

}  // namespace tl
