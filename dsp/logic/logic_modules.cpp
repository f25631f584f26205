/*
 * Connects the logic modules to the registry by pairing each class name with the static Create
 * function that builds an instance. A module absent from this list is not registered here, even if
 * its header is included.
 */
#include "dsp/logic/ug_comparator.h"
#include "dsp/logic/ug_logic_bin_count.h"
#include "dsp/logic/ug_logic_counter.h"
#include "dsp/logic/ug_logic_gate.h"
#include "dsp/logic/ug_logic_not.h"
#include "dsp/logic/ug_logic_shift.h"
#include "dsp/logic/ug_monostable.h"
#include "registry/module_families.h"
#include "registry/module_registry.h"

namespace tl {

// The strings are lookup keys with mixed case, as in ug_logic_AND and ug_logic_not, so they must
// be kept exactly; ug_comparator's ClassName returns the same text as its key.
void RegisterLogicModules(ModuleRegistry& registry) {
    registry.RegisterEngineClass("ug_logic_AND", &ug_logic_AND::Create);
    registry.RegisterEngineClass("ug_logic_OR", &ug_logic_OR::Create);
    registry.RegisterEngineClass("ug_logic_XOR", &ug_logic_XOR::Create);
    registry.RegisterEngineClass("ug_logic_NAND", &ug_logic_NAND::Create);
    registry.RegisterEngineClass("ug_logic_NOR", &ug_logic_NOR::Create);
    registry.RegisterEngineClass("ug_logic_not", &ug_logic_not::Create);
    registry.RegisterEngineClass("ug_logic_counter", &ug_logic_counter::Create);
    registry.RegisterEngineClass("ug_logic_decade", &ug_logic_decade::Create);
    registry.RegisterEngineClass("ug_logic_Bin_Count", &ug_logic_Bin_Count::Create);
    registry.RegisterEngineClass("ug_logic_shift", &ug_logic_shift::Create);
    registry.RegisterEngineClass("ug_comparator", &ug_comparator::Create);
    registry.RegisterEngineClass("ug_monostable", &ug_monostable::Create);
}

}  // namespace tl
