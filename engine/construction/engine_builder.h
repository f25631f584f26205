// Turns a patch document into a graph of engine modules: one module per
// document module (through the registry's factories), connections made
// direct across container borders, every module ordered after whatever feeds
// it, and loops refused. Containers without a note source disappear into
// their parent; a container with one keeps its own voices.
//
// Threads: construction only (the thread that starts the sound, before the
// engine runs).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/tl_exception.h"
#include "engine/ug_container.h"

namespace tl {

class HostAudioPort;
class TlAudioMaster;

namespace doc {
class CContainer;
class CPlug2;
class CUG;
}  // namespace doc

// Codes of TlException beyond TlException::kFeedback.
enum : int32_t {
    kTlSeveralNoteSources = 2,
};

inline constexpr const char* kFeedbackMessage =
    "This patch contains a FEEDBACK path, (not supported at present).\n Please remove them before "
    "continuing.\n(They are highlighed in red)";
inline constexpr const char* kSeveralNoteSourcesMessage =
    "You have several 'MidiToCv', 'Soundfont Player', or 'Drum Trigger' modules together. Put each in it's "
    "own container.";

class EngineBuilder {
public:
    // Host IO modules built from the document report to port (may be null).
    EngineBuilder(TlAudioMaster& master, HostAudioPort* port);

    // The whole tree of the root container, bridged, ordered and with its
    // voices. Throws TlException (feedback, several note sources) and
    // std::exception (a module type without an engine module, a damaged
    // plug list); nothing built survives a throw.
    std::unique_ptr<ug_container> BuildTree(const doc::CContainer& root);

    // One engine module with its plugs and sample blocks; null for a muted
    // module or a type that has no engine module.
    std::unique_ptr<ug_base> BuildModule(const doc::CUG& module);
    // Builds the children of d into target (see BuildTree).
    void BuildChildren(const doc::CContainer& d, ug_container& target);
    // Analyses the polyphony of every container with a note source and makes
    // every connection through a container border direct, innermost
    // containers first.
    void PrepareTree(ug_container& container);
    // Gives every module of the tree an order higher than every module it
    // feeds (sinks 0, then +4 per step, +200 for modules that sort early).
    // Throws TlException(kFeedback) on a loop.
    static void ComputeSortOrders(ug_container& root);
    // Sorts each voice's modules by ascending order, in every container, then
    // clones the voices of containers with a polyphonic note source.
    static void CreateVoices(ug_container& container);

    // Appends m to the container's newest voice; a second note source in one
    // voice throws TlException(kTlSeveralNoteSources).
    static ug_base* AddModule(ug_container& container, std::unique_ptr<ug_base> m, bool note_source);

    // The engine module built from a document module, and the engine plug of
    // a document plug (null when none was built).
    ug_base* EngineModuleOf(const doc::CUG* module) const;
    UPlug* EnginePlugOf(const doc::CPlug2* plug) const;

private:
    std::unique_ptr<ug_container> BuildContainer(const doc::CContainer& d);
    void BuildModules(const doc::CContainer& d, ug_container& target);
    void SetDocumentValues(const doc::CUG& module);
    void BuildConnections(const doc::CContainer& d);
    // The output made beside a "MIDI Automator" (for the container d owns),
    // and the wires that order the automator, d's controls and the output.
    void AddAutomatorOutput(const doc::CContainer& d, const doc::CUG& module, ug_base& automator,
                            ug_container& target);
    void WireAutomation(const doc::CContainer& d);
    void BridgeBorder(ug_container& container);

    TlAudioMaster& master_;
    HostAudioPort* port_;
    std::unordered_map<const doc::CUG*, ug_base*> modules_;
    struct Automation {
        const doc::CContainer* container;
        const doc::CUG* document;
        ug_base* automator;
        ug_base* output;
    };
    std::vector<Automation> automations_;
    std::unordered_map<const doc::CPlug2*, UPlug*> plugs_;
    // Plugs the document did not store, with the default text they start at,
    // by module.
    std::unordered_map<const ug_base*, std::vector<std::pair<UPlug*, std::string>>> completed_;
    // Engine plugs on the two sides of a container border.
    std::unordered_map<UPlug*, UPlug*> partners_;
};

}  // namespace tl
