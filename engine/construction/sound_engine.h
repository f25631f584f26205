// A running engine: the audio master and the module tree built from a patch
// document. Started at the plug-in's resume and destroyed at its suspend;
// nothing of it outlives a suspend except what the document holds.
//
// Threads: Start, Close and destruction on the construction (UI) thread, while
// the audio thread is kept out; master() is then driven by the audio thread.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/construction/engine_builder.h"
#include "engine/tl_audio_master.h"

namespace tl {

class EngineHost;
class HostAudioPort;
class ModuleRegistry;

class SoundEngine {
public:
    struct Settings {
        int32_t host_block_size = 1024;  // the engine derives its own block length
        float sample_rate = 44100.0f;
    };

    // Construction: builds the engine for the document's top container and
    // starts it. Throws TlException (feedback, several note sources) or
    // another std::exception naming what cannot be built; everything built
    // so far is destroyed before the exception leaves.
    static std::unique_ptr<SoundEngine> Start(const doc::CContainer& top, const ModuleRegistry& registry,
                                              EngineHost* host, HostAudioPort* port, const Settings& settings);
    // Closes every module (if still open), then destroys them, then the master.
    ~SoundEngine();
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    // Construction thread, audio thread kept out: closes every module.
    void Close();

    TlAudioMaster& master() { return *master_; }
    ug_container& root() { return *root_; }
    // Document-to-engine look-ups, valid while the engine lives.
    const EngineBuilder& builder() const { return *builder_; }

private:
    SoundEngine() = default;

    // Declared first: destroyed after the modules that use it.
    std::unique_ptr<TlAudioMaster> master_;
    std::unique_ptr<EngineBuilder> builder_;
    std::unique_ptr<ug_container> root_;
    bool open_ = false;
};

}  // namespace tl
