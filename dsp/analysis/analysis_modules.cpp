/*
 * Registers the analyser and its note trigger as engine classes, each under the name its
 * ClassName() returns.
 */
#include "dsp/analysis/ug_genprog.h"
#include "dsp/analysis/ug_genprog_trigger.h"
#include "registry/module_families.h"
#include "registry/module_registry.h"

namespace tl {

void RegisterAnalysisModules(ModuleRegistry& registry) {
    registry.RegisterEngineClass("ug_genprog", &ug_genprog::Create);
    registry.RegisterEngineClass("ug_genprog_trigger", &ug_genprog_trigger::Create);
}

}  // namespace tl
