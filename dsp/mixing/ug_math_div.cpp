/*
 * Lists the plugs through ug_math_base, with IO_AUTO_AUDIO_IN on the divisor only.
 */
#include "dsp/mixing/ug_math_div.h"

namespace tl {

void ug_math_div::ListInterface(InterfaceList& list) {
    ListPlugs(list, IO_NOT_POLY_SENSITIVE, IO_AUTO_AUDIO_IN, "Input 1 is Divided by Input 2");
}

}  // namespace tl
