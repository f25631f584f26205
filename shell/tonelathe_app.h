// The application object of the plug-in build: finds and loads the patch
// document the library carries, wires the patch to the host, starts and
// stops the engine at the effect's resume and suspend, and hands work from
// the audio thread to the user-interface thread (refresh queue, messages).
//
// Threads: everything here runs on the host's user-interface thread except
// ApplyDirtyParameters and HostTransport (audio thread, called by the engine)
// and RunSystemCommand (a module's worker thread).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/model/document.h"
#include "engine/construction/sound_engine.h"
#include "engine/tl_audio_master.h"
#include "shell/refresh_queue.h"

namespace tl::shell {

class TlVst;

// Application state shared by every build: the refresh queue and the engine.
class CTonelatheAppBase : public Refreshable, public EngineHost {
public:
    CTonelatheAppBase() = default;
    ~CTonelatheAppBase() override = default;

    // UI/control thread: an object to refresh at the next idle work.
    void QueueRefresh(Refreshable* object) { refresh_queue_.Queue(object); }
    // Host threads, under the effect's document lock: drains the refresh
    // queue and takes what the engine posted, for ShowMessages after the
    // lock is released (showing may wait for the user).
    std::vector<std::string> IdleWork();
    // Idle work of the document's modules (hosted plug-ins).
    virtual void IdleModules() {}
    static void ShowMessages(const std::vector<std::string>& texts);
    // The application's own refresh collects the engine's messages.
    void Refresh() override;

    // The running engine's master, or null while none runs.
    TlAudioMaster* audio_master() const { return engine_ ? &engine_->master() : nullptr; }
    SoundEngine* engine() const { return engine_.get(); }

    // A module's worker thread: the platform's command interpreter.
    bool RunSystemCommand(const std::string& text, const std::string& folder) override;

protected:
    RefreshQueue refresh_queue_;
    std::vector<std::string> taken_messages_;
    std::unique_ptr<SoundEngine> engine_;
};

class CTonelatheAppVST final : public CTonelatheAppBase {
public:
    CTonelatheAppVST() = default;
    // Releases the process-wide registry if this instance acquired it.
    ~CTonelatheAppVST() override;

    // Construction.
    void SetEffect(TlVst* effect) { effect_ = effect; }
    // Acquires the shared registry and loads the document carried by the
    // library at library_path. False (after a message) when there is none,
    // it is damaged or newer than this reader, or it holds no top container.
    bool InitInstance(const std::filesystem::path& library_path);
    doc::CTonelatheDocVST* GetDocument() const { return document_.get(); }
    // Places "VST Input" and "VST Output" in the top container and wires
    // them to the patch container's plugs.
    void AddHostIoModules();
    // Deletes the document (and the patch with it).
    void DeleteDocument();
    void IdleModules() override;

    // UI thread, audio thread kept out.
    void SetSampleRate(float rate) { sample_rate_ = rate; }
    float sample_rate() const { return sample_rate_; }
    // Builds and starts the engine for the top container; false (after a
    // message, with no engine left) when it cannot be built.
    bool StartSound(int32_t host_block_size);
    // Closes and destroys the engine, then shows what it had posted.
    void StopSound();

    // Audio thread.
    void ApplyDirtyParameters() override;
    const Transport* HostTransport(int32_t flags) override;
    // Engine stop: a recording module's finished file.
    void PlaySoundFile(const std::string& path) override;

    // The document's name for messages: the library's file name without
    // folder and extension.
    const std::string& library_stem() const { return library_stem_; }

private:
    bool LoadDocument(const std::filesystem::path& library_path);

    TlVst* effect_ = nullptr;
    std::unique_ptr<doc::CTonelatheDocVST> document_;
    bool registry_acquired_ = false;
    float sample_rate_ = 44100.0f;
    std::string library_stem_;
};

// The data file the library reads when it carries no document resource: its
// own path with the file name's extension replaced by ".dat".
std::filesystem::path DataFileFor(const std::filesystem::path& library_path);

}  // namespace tl::shell
