/*
 * Lists the plugs through ug_math_base, with IO_AUTO_AUDIO_IN on both inputs.
 */
#include "dsp/mixing/ug_math_sub.h"

namespace tl {

void ug_math_sub::ListInterface(InterfaceList& list) {
    ListPlugs(list, IO_AUTO_AUDIO_IN, IO_AUTO_AUDIO_IN, "Input 2 is Subtracted from Input 1");
}

}  // namespace tl
