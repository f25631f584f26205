/*
 * Maps the direction and datatype numbers that documents store to fixed words; both functions
 * return views of string literals, so a result stays valid for the whole run and nobody has to
 * free it.
 */
#include "registry/plug_types.h"

namespace tl {

std::string_view DirectionName(int32_t direction) {
    switch (direction) {
    case DR_IN: return "in";
    case DR_OUT: return "out";
    case DR_CONTAINER_IO: return "container io";
    case DR_PARAMETER: return "parameter";
    default: return "unknowen";
    }
}

std::string_view DatatypeName(int32_t datatype) {
    switch (datatype) {
    case DT_ENUM: return "enum";
    case DT_TEXT: return "text";
    case DT_MIDI: return "midi";
    case DT_DOUBLE: return "double";
    case DT_BOOL: return "bool";
    case DT_FSAMPLE: return "audio";
    case DT_FLOAT: return "float";
    default: return "unknown";
    }
}

}  // namespace tl
