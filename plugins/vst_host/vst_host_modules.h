// Registers "VST Plugin": its engine class, and the attacher that gives the
// document modules read from a patch their loaded plug-in.
//
// Threads: construction of the registry.
#pragma once

namespace tl {

class ModuleRegistry;

void RegisterVstHostModules(ModuleRegistry& registry);

}  // namespace tl
