/*
 * Binds the class names of the audio adder, MIDI adder and container input/output module to their
 * factory functions in the registry.
 */
#include "engine/ug_adder.h"
#include "engine/midi/ug_adder_midi.h"
#include "engine/ug_io_mod.h"
#include "registry/module_families.h"
#include "registry/module_registry.h"

namespace tl {

void RegisterSpineModules(ModuleRegistry& registry) {
    registry.RegisterEngineClass("ug_adder", &ug_adder::Create);
    registry.RegisterEngineClass("ug_adder_midi", &ug_adder_midi::Create);
    registry.RegisterEngineClass("ug_io_mod", &ug_io_mod::Create);
}

}  // namespace tl
