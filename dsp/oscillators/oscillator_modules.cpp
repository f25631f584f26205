#include "dsp/oscillators/ug_oscillator2.h"
#include "registry/module_families.h"
#include "registry/module_registry.h"

namespace tl {

void RegisterOscillatorModules(ModuleRegistry& registry) {
    registry.RegisterEngineClass("ug_oscillator2", &ug_oscillator2::Create);
}

}  // namespace tl
