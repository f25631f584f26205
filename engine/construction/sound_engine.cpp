/*
 * Creates the audio master, builds the module tree against it and starts the master on the
 * finished tree; shutting down takes the same steps backwards.
 */
#include "engine/construction/sound_engine.h"

namespace tl {

std::unique_ptr<SoundEngine> SoundEngine::Start(const doc::CContainer& top, const ModuleRegistry& registry,
                                                EngineHost* host, HostAudioPort* port, const Settings& settings) {
    std::unique_ptr<SoundEngine> engine(new SoundEngine);
    engine->master_ = std::make_unique<TlAudioMaster>(host, registry);
    TlAudioMaster& master = *engine->master_;
    master.ChooseBlockSize(settings.host_block_size);
    master.SetSampleRate(settings.sample_rate);
    engine->builder_ = std::make_unique<EngineBuilder>(master, port);
    engine->root_ = engine->builder_->BuildTree(top);
    // Set before the master starts, so if starting throws, the destructor still closes the
    // modules. If BuildTree throws, there is no tree and Close does nothing.
    engine->open_ = true;
    master.Start(engine->root_.get());
    master.SetRunning(true);
    return engine;
}

SoundEngine::~SoundEngine() {
    Close();
    root_.reset();
    builder_.reset();
}

void SoundEngine::Close() {
    if (!open_) return;
    open_ = false;
    master_->SetRunning(false);
    root_->Close();
}

}  // namespace tl
