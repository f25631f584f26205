#include "engine/midi/ug_midi_automator.h"
#include "registry/module_families.h"
#include "registry/module_registry.h"

namespace tl {

void RegisterMidiModules(ModuleRegistry& registry) {
    registry.RegisterEngineClass("ug_midi_automator", &ug_midi_automator::Create);
}

}  // namespace tl
