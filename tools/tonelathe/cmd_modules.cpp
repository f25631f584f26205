// `tonelathe modules [--plugs]`: every module type the registry knows, and
// whether the engine can build it yet.
#include <cstdio>
#include <string>

#include "registry/module_registry.h"
#include "tools/tonelathe/command.h"
#include "shell/module_library.h"

namespace tl::cli {
namespace {

// The order of the tests matters: panel-only wins over the rest, and the inert base is named
// before HasEngineClass could report it as built.
const char* BuildState(const Module_Info& info) {
    if (info.IsPanelOnly()) return "panel only";
    // The note sources' common base: a document naming it loads, and its
    // module does nothing.
    if (info.engine_class == "ug_notesource") return "inert base";
    return info.HasEngineClass() ? "built" : "not built";
}

}  // namespace

int RunModules(const Args& args) {
    bool plugs = false;
    for (ArgCursor a(args); !a.Done();) {
        if (a.Option("--plugs")) plugs = true;
        else throw UsageError("unexpected argument '" + a.Word() + "'");
    }
    // The registry is made directly and held by this function, without the acquire and release
    // pair that dump uses.
    auto registry = CreateModuleRegistry("", "");
    int built = 0, engine_types = 0;
    std::printf("%-6s %-24s %-10s %-11s %s\n", "id", "name", "group", "engine", "class");
    for (int32_t id = 0; id < registry->size(); ++id) {
        const Module_Info& info = *registry->Entry(id);
        // The totals do not go through BuildState: a type shown as inert base still counts as
        // having an engine module, and as built if HasEngineClass says so.
        if (!info.IsPanelOnly()) ++engine_types;
        if (info.HasEngineClass()) ++built;
        std::printf("%-6s %-24s %-10s %-11s %s\n", info.GetId().c_str(), info.name.c_str(), info.GetGroup().c_str(),
                    BuildState(info), info.engine_class.c_str());
        if (!plugs) continue;
        // The printed number is the plug's position in the descriptions, starting from 0 for each
        // module.
        for (size_t i = 0; i < info.descriptions.size(); ++i) {
            const InterfaceObject& d = info.descriptions[i];
            // The names are copied into temporary strings to get zero-terminated text for printf;
            // the temporaries last until the call has returned.
            std::printf("       %2zu %-20s %-12s %-6s default \"%s\" flags 0x%x", i, ("\"" + d.name + "\"").c_str(),
                        std::string(DirectionName(d.direction)).c_str(), std::string(DatatypeName(d.datatype)).c_str(),
                        d.default_value.c_str(), unsigned(d.flags));
            // The list is printed only when there is one, so the line is ended separately below.
            if (!d.range_or_list.empty()) std::printf(" list \"%s\"", d.range_or_list.c_str());
            std::printf("\n");
        }
    }
    std::printf("%d types, %d with an engine module, %d of them built\n", registry->size(), engine_types, built);
    return 0;
}

}  // namespace tl::cli
