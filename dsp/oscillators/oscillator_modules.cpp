/*
 * Ties two class names to their Create functions, so that the registry can construct either
 * oscillator from its name.
 */
#include "dsp/oscillators/ug_oscillator2.h"
#include "dsp/oscillators/ug_oscillator_pd.h"
#include "registry/module_families.h"
#include "registry/module_registry.h"

namespace tl {

void RegisterOscillatorModules(ModuleRegistry& registry) {
    registry.RegisterEngineClass("ug_oscillator2", &ug_oscillator2::Create);
    registry.RegisterEngineClass("ug_oscillator_pd", &ug_oscillator_pd::Create);
}

}  // namespace tl
