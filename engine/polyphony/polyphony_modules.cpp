/*
 * Binds class names to the factory functions of the note converter, voice monitor and voice
 * combiner, so that the registry can create these modules by type.
 */
#include "engine/midi/ug_midi_to_cv.h"
#include "engine/polyphony/ug_voice_combiner.h"
#include "engine/polyphony/ug_voice_monitor.h"
#include "registry/module_families.h"
#include "registry/module_registry.h"

namespace tl {

void RegisterPolyphonyModules(ModuleRegistry& registry) {
    registry.RegisterEngineClass("ug_midi_to_cv", &ug_midi_to_cv::Create);
    registry.RegisterEngineClass("ug_voice_monitor", &ug_voice_monitor::Create);
    registry.RegisterEngineClass("ug_voice_combiner", &ug_voice_combiner::Create);
}

}  // namespace tl
