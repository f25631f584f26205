/*
 * Registers the three envelope modules as engine classes, pairing each class name with the static
 * Create function the registry is to use for it.
 */
#include "dsp/envelopes/ug_8_stage.h"
#include "dsp/envelopes/ug_adsr.h"
#include "dsp/envelopes/ug_envelope_ms.h"
#include "registry/module_families.h"
#include "registry/module_registry.h"

namespace tl {

void RegisterEnvelopeModules(ModuleRegistry& registry) {
    registry.RegisterEngineClass("ug_adsr", &ug_adsr::Create);
    registry.RegisterEngineClass("ug_8_stage", &ug_8_stage::Create);
    registry.RegisterEngineClass("ug_envelope_ms", &ug_envelope_ms::Create);
}

}  // namespace tl
