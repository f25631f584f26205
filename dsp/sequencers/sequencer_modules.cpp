/*
 * Pairs three class name strings with the static Create functions that build those modules; each
 * string equals what that module's ClassName returns.
 */
#include "dsp/sequencers/ug_cv_midi.h"
#include "dsp/sequencers/ug_drum_trigger.h"
#include "dsp/sequencers/ug_step_sequencer.h"
#include "registry/module_families.h"
#include "registry/module_registry.h"

namespace tl {

void RegisterSequencerModules(ModuleRegistry& registry) {
    registry.RegisterEngineClass("ug_drum_trigger", &ug_drum_trigger::Create);
    registry.RegisterEngineClass("ug_step_sequencer", &ug_step_sequencer::Create);
    registry.RegisterEngineClass("ug_cv_midi", &ug_cv_midi::Create);
}

}  // namespace tl
