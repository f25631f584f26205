// What the panel may ask of the engine that plays its document, and how
// engine data reaches the panel. Whoever runs the panel (the plug-in's
// editor) implements the link; a panel without one (a picture, a test) has
// no engine, and visuals then behave as with a stopped engine.
//
// Threads: the user-interface thread, under the document's lock.
#pragma once

#include <cstdint>

namespace tl {
class ug_base;
}
namespace tl::doc {
class CDocOb;
}

namespace tl::editor {

class EngineLink {
public:
    virtual ~EngineLink() = default;
    // Posts a notification to every engine module built from the document
    // module (one per voice); false when no engine runs.
    virtual bool NotifyEngine(const doc::CDocOb& module, int32_t code, int32_t value) = 0;
    // An engine is built and running.
    virtual bool EngineRunning() const = 0;
    // The engine module built from the document module (its other voices
    // follow through next_clone), for what a notification cannot carry
    // (a table handed over without locks); null when none runs. Valid until
    // the engine stops, which happens only under the document's lock.
    virtual ug_base* EngineModule(const doc::CDocOb& module) = 0;
};

// The code with which a module's watchers learn that its engine module
// handed over new display data; the data is the engine module
// (tl::ug_base*), valid during the notification only.
inline constexpr int32_t kNotifyDisplayData = 40;

}  // namespace tl::editor
