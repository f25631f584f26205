#include "engine/ug_event.h"

namespace tl {

std::string_view EventKindName(int32_t kind) {
    switch (kind) {
    case UET_STAT_CHANGE: return "UET_STAT_CHANGE";
    case UET_SUSPEND: return "UET_SUSPEND";
    case UET_MIDI: return "UET_MIDI";
    case UET_RUN_FUNCTION: return "UET_RUN_FUNCTION";
    case UET_IO_FUNC: return "UET_IO_FUNC";
    case UET_UI_NOTIFY: return "UET_UI_NOTIFY";
    case UET_PROG_CHANGE: return "UET_PROG_CHANGE";
    default: return "UnKnowen";
    }
}

}  // namespace tl
