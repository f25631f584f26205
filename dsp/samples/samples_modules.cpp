/*
 * Pairs five class names with the Create functions that belong to them and hands the pairs to the
 * registry the caller passes in. No module is made here: only the function addresses are taken.
 */
#include "dsp/samples/ug_osc_sf.h"
#include "dsp/samples/ug_sample_player.h"
#include "dsp/samples/ug_sample_player2.h"
#include "dsp/samples/ug_wave_in.h"
#include "dsp/samples/ug_wave_out.h"
#include "registry/module_families.h"
#include "registry/module_registry.h"

namespace tl {

void RegisterSampleModules(ModuleRegistry& registry) {
    registry.RegisterEngineClass("ug_sample_player2", &ug_sample_player2::Create);
    registry.RegisterEngineClass("ug_osc_sf", &ug_osc_sf::Create);
    registry.RegisterEngineClass("ug_sample_player", &ug_sample_player::Create);
    registry.RegisterEngineClass("ug_wave_in", &ug_wave_in::Create);
    registry.RegisterEngineClass("ug_wave_out", &ug_wave_out::Create);
}

}  // namespace tl
