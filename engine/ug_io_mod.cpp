#include "engine/ug_io_mod.h"

namespace tl {

// The voices of a container end at its border.
ug_io_mod::ug_io_mod() { SetFlag(UG_STOPS_POLY_ANALYSIS, true); }

void ug_io_mod::ListInterface(InterfaceList& list) {
    list.Add(kSpare, BarePlug(DR_CONTAINER_IO, DT_FSAMPLE, "Spare", "0", "", IO_SPARE, "Connection to a module inside"));
}

void ug_io_mod::Open() {
    ug_base::Open();
    // Its outputs change only when a notification arrives.
    SetRoutine(&ug_io_mod::IdleRoutine);
}

}  // namespace tl
