/*
 * Lists the plugs through ug_math_base, with IO_NOT_POLY_SENSITIVE on both inputs and
 * IO_AUTO_AUDIO_IN on neither.
 */
#include "dsp/mixing/ug_multiplier.h"

namespace tl {

void ug_multiplier::ListInterface(InterfaceList& list) {
    ListPlugs(list, IO_NOT_POLY_SENSITIVE, IO_NOT_POLY_SENSITIVE, "The 2 inputs are Multiplied. Then 'normalised' eg 5V multiplied by 2 V = 1V, (5 * 2 ) / 10 ");
}

}  // namespace tl
