/*
 * Hands the registry one class name and one Create function for each MIDI module in its list. Only
 * function addresses are passed, so registering constructs no module.
 */
#include "engine/midi/ug_midi_automator.h"
#include "engine/midi/ug_midi_automator_out.h"
#include "engine/midi/ug_midi_controllers.h"
#include "engine/midi/ug_midi_filter.h"
#include "engine/midi/ug_midi_in.h"
#include "engine/midi/ug_midi_keyboard.h"
#include "engine/midi/ug_midi_monitor.h"
#include "engine/midi/ug_midi_out.h"
#include "engine/midi/ug_midi_player.h"
#include "engine/midi/ug_midi_recorder.h"
#include "engine/midi/ug_notesource_inert.h"
#include "registry/module_families.h"
#include "registry/module_registry.h"

namespace tl {

void RegisterMidiModules(ModuleRegistry& registry) {
    registry.RegisterEngineClass("ug_midi_automator", &ug_midi_automator::Create);
    registry.RegisterEngineClass("ug_midi_automator_out", &ug_midi_automator_out::Create);
    registry.RegisterEngineClass("ug_midi_controllers", &ug_midi_controllers::Create);
    registry.RegisterEngineClass("ug_midi_filter", &ug_midi_filter::Create);
    registry.RegisterEngineClass("ug_midi_in", &ug_midi_in::Create);
    registry.RegisterEngineClass("ug_midi_keyboard", &ug_midi_keyboard::Create);
    registry.RegisterEngineClass("ug_midi_monitor", &ug_midi_monitor::Create);
    registry.RegisterEngineClass("ug_midi_out", &ug_midi_out::Create);
    registry.RegisterEngineClass("ug_midi_player", &ug_midi_player::Create);
    registry.RegisterEngineClass("ug_midi_recorder", &ug_midi_recorder::Create);
    // This name and its class differ: the string is ug_notesource, but the Create function belongs
    // to ug_notesource_inert. In the rows above, the string is the class's own name, which classes
    // such as ug_midi_filter also return from ClassName(), so renaming one without the other
    // leaves them disagreeing.
    registry.RegisterEngineClass("ug_notesource", &ug_notesource_inert::Create);
}

}  // namespace tl
