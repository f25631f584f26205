#include "shell/tonelathe_app.h"
#include "shell/module_library.h"

#include <vector>

#include "document/model/connect.h"
#include "document/model/document_factories.h"
#include "document/model/embedded_file_store.h"
#include "document/model/hosted_plugin_state.h"
#include "platform/commands.h"
#include "editor/editor_messages.h"
#include "platform/messages.h"
#include "platform/services.h"
#include "registry/module_registry.h"
#include "shell/host_message_sink.h"
#include "shell/tl_vst.h"

namespace tl::shell {

namespace {

constexpr const char* kResourceType = "TL1";
constexpr int kResourceId = 165;

void Show(const std::string& text, platform::MessageIcon icon = platform::MessageIcon::None) {
    platform::Messages().Show(text, icon);
}

}  // namespace

std::filesystem::path DataFileFor(const std::filesystem::path& library_path) {
    // replace_extension works on the file name alone: a dot in a folder name
    // is never taken for the extension.
    std::filesystem::path data = library_path;
    data.replace_extension(".dat");
    return data;
}

// --- Shared application state ----------------------------------------------

std::vector<std::string> CTonelatheAppBase::IdleWork() {
    refresh_queue_.Drain();
    IdleModules();
    Refresh();
    std::vector<std::string> texts;
    texts.swap(taken_messages_);
    return texts;
}

void CTonelatheAppBase::ShowMessages(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) Show(t);
}

void CTonelatheAppBase::Refresh() {
    if (!engine_) return;
    std::string text;
    while (engine_->master().TakeMessage(text)) taken_messages_.push_back(text);
}

// --- Plug-in application -----------------------------------------------------

CTonelatheAppVST::~CTonelatheAppVST() {
    StopSound();
    document_.reset();
    if (registry_acquired_) ReleaseRegistry();
}

void CTonelatheAppVST::IdleModules() {
    if (document_ && document_->top_container()) doc::IdleHostedPlugins(*document_->top_container());
}

bool CTonelatheAppVST::InitInstance(const std::filesystem::path& library_path) {
    if (library_path.empty()) return false;
    library_stem_ = library_path.stem().string();
    if (!registry_acquired_) {
        std::string folder = library_path.parent_path().string();
        if (!folder.empty()) folder += std::filesystem::path::preferred_separator;
        ModuleRegistry& registry = AcquireRegistry(folder, library_stem_, &CreateModuleRegistry);
        registry_acquired_ = true;
        // Libraries a document carries are written to the folder of "dll"
        // files, unless one there is at least as new as this library.
        if (auto* store = dynamic_cast<doc::EmbeddedFileStore*>(registry.OwnedEmbeddedFiles())) {
            std::error_code failed;
            const auto written = std::filesystem::last_write_time(library_path, failed);
            store->SetLibraryFolder(std::filesystem::path(registry.FileTypeFor("dll").default_folder),
                                    failed ? std::filesystem::file_time_type::min() : written);
        }
    }
    return LoadDocument(library_path);
}

bool CTonelatheAppVST::LoadDocument(const std::filesystem::path& library_path) {
    document_.reset();
    std::optional<platform::Bytes> bytes = platform::ReadOwnResource(kResourceType, kResourceId);
    if (!bytes) {
        const std::filesystem::path data = DataFileFor(library_path);
        bytes = platform::ReadWholeFile(data);
        if (!bytes) {
            Show(data.stem().string() + ": Can't find plugin data file. (" + data.string() + ")",
                 platform::MessageIcon::Exclamation);
            return false;
        }
    }
    auto document = std::make_unique<doc::CTonelatheDocVST>();
    const uint64_t shown_before = MessagesShown();
    bool read = false;
    std::string why;
    try {
        read = document->ReadDocument(*bytes);
        why = document->error();
    } catch (const std::exception& e) {
        // Whatever the reader met, the host only learns that we refuse.
        why = e.what();
    }
    if (!read || !document->top_container()) {
        // A newer document was already refused with the reader's message.
        if (MessagesShown() == shown_before)
            Show(library_stem_ + ": the patch this plug-in carries cannot be read (" +
                     (why.empty() ? std::string("it holds no patch") : why) + ")",
                 platform::MessageIcon::Exclamation);
        return false;
    }
    document_ = std::move(document);
    // Skin files a patch does not carry are looked for in "skins" beside the
    // library, never in the host's working folder; what the panel has to say
    // goes where the plug-in's own messages go.
    if (doc::SkinManager* skins = doc::SkinManager::Current())
        skins->set_skins_folder(library_path.parent_path() / "skins");
    editor::SetMessageHandler([](std::string_view text, editor::MessageIcon icon) {
        Show(std::string(text), icon == editor::MessageIcon::Exclamation ? platform::MessageIcon::Exclamation
                                                                        : platform::MessageIcon::None);
    });
    return true;
}

void CTonelatheAppVST::DeleteDocument() {
    StopSound();
    document_.reset();
}

void CTonelatheAppVST::AddHostIoModules() {
    doc::CContainer* top = document_ ? document_->top_container() : nullptr;
    doc::CContainer* patch = document_ ? document_->patch_container() : nullptr;
    const ModuleRegistry* registry = CurrentRegistry();
    if (!top || !patch || !registry) return;
    auto place = [&](const char* type_name) -> doc::CUG* {
        const Module_Info* type = registry->Entry(registry->FindIdByName(type_name));
        if (!type) throw std::logic_error(std::string("the registry has no \"") + type_name + "\" type");
        return doc::AddModule(*top, doc::CreateModuleOfType(*type));
    };
    doc::CUG* output = place("VST Output");
    doc::CUG* input = place("VST Input");
    if (!output || !input) throw std::logic_error("the host IO modules cannot be placed");

    // The patch's plugs change as they are wired (spares appear): collect first.
    std::vector<doc::CPlug2*> plugs;
    for (const auto& plug : patch->plugs())
        if (!plug->is_spare()) plugs.push_back(plug.get());
    for (doc::CPlug2* plug : plugs) {
        const int32_t direction = plug->direction();
        const int32_t datatype = plug->datatype();
        if (datatype == DT_FSAMPLE) {
            // The spare of "Audio" is always the module's last plug; wiring it
            // makes a new spare, so every patch plug gets its own channel.
            doc::CUG* io = direction == DR_OUT ? output : direction == DR_IN ? input : nullptr;
            if (io) doc::Connect(*plug, *io->plugs().back());
        } else if (datatype == DT_MIDI) {
            doc::CPlug2* io = direction == DR_OUT  ? output->FindPlug("MIDI In")
                              : direction == DR_IN ? input->FindPlug("MIDI Out")
                                                         : nullptr;
            if (io) doc::Connect(*plug, *io);
        }
    }
}

bool CTonelatheAppVST::StartSound(int32_t host_block_size) {
    StopSound();
    doc::CContainer* top = document_ ? document_->top_container() : nullptr;
    const ModuleRegistry* registry = CurrentRegistry();
    if (!top || !registry) return false;
    std::string failure;
    try {
        engine_ = SoundEngine::Start(*top, *registry, this, effect_, {host_block_size, sample_rate_});
        return true;
    } catch (const std::exception& e) {
        // Everything built is gone by now; only then does the user hear of it.
        failure = e.what();
    }
    engine_.reset();
    Show(failure);
    return false;
}

void CTonelatheAppVST::StopSound() {
    if (!engine_) return;
    engine_->Close();
    refresh_queue_.Clear();
    std::vector<std::string> texts;
    std::string text;
    while (engine_->master().TakeMessage(text)) texts.push_back(text);
    engine_.reset();
    for (const std::string& t : texts) Show(t);
}

bool CTonelatheAppBase::RunSystemCommand(const std::string& text, const std::string& folder) {
    std::string error;
    return platform::RunCommand(text, std::filesystem::path(folder), &error);
}

void CTonelatheAppVST::ApplyDirtyParameters() {
    if (effect_) effect_->ApplyDirtyParameters();
}

const Transport* CTonelatheAppVST::HostTransport(int32_t flags) {
    return effect_ ? effect_->HostTransport(flags) : nullptr;
}

void CTonelatheAppVST::PlaySoundFile(const std::string& path) { platform::PlaySoundFile(path); }

}  // namespace tl::shell
