#include "registry/module_info.h"

#include <stdexcept>

namespace tl {

std::string Module_Info::GetId() const { return "BI" + std::to_string(id); }

std::string Module_Info::GetName() const { return name_resource ? StringResource(name_resource) : name; }

std::string Module_Info::GetGroup() const { return group_resource ? StringResource(group_resource) : group_text; }

std::string StringResource(int32_t resource_id) {
    switch (resource_id) {
    case 0x8033: return "Oscillator";
    case 0x8034: return "Waveform";
    case 0x8035: return "ADSR";
    case 0x8036: return "Phase Dist Osc";
    // These two names had no text in the original string table; an empty name
    // in a module list helps nobody, so they show their type names.
    case 0x8037: return "8 Stage Env";
    case 0x8039: return "Soundfont Oscillator";
    default: return {};
    }
}

}  // namespace tl
