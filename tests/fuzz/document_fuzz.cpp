// libFuzzer target over whole patch documents: any bytes must end in a
// document or a clean refusal, never a crash, a hang or a leak. Bytes that
// start as a library image ("MZ", which no document starts with) are a
// plug-in library named as a document, whose patch resource is read. A
// document that reads must write back, and what it writes must read again
// to the same bytes; its text form, when it has one, must build; and the
// engine built from it either refuses with an exception or renders a few
// blocks.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "document/model/library_resource.h"
#include "document/model/patch_text.h"
#include "engine/construction/engine_builder.h"
#include "engine/tl_audio_master.h"
#include "platform/messages.h"
#include "registry/module_registry.h"
#include "shell/module_library.h"

namespace {
// Messages (a refused newer version) must not block or spam the run.
class QuietSink final : public tl::platform::MessageSink {
public:
    void Show(std::string_view, tl::platform::MessageIcon) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietSink sink;
    static bool ready = [] {
        tl::platform::SetMessageSink(&sink);
        tl::AcquireRegistry("", "", &tl::CreateModuleRegistry);
        return true;
    }();
    (void)ready;
    std::span<const uint8_t> bytes(data, size);
    std::optional<std::vector<uint8_t>> resource;
    if (size >= 2 && data[0] == 'M' && data[1] == 'Z') {
        resource = tl::doc::FindLibraryResource(bytes, "TL1", 165);
        if (!resource) return 0;
        bytes = *resource;
    }
    tl::doc::CTonelatheDocBase doc;
    if (!doc.ReadDocument(bytes)) return 0;
    std::vector<uint8_t> written = doc.WriteDocument();
    tl::doc::CTonelatheDocBase again;
    if (!again.ReadDocument(written) || again.WriteDocument() != written) __builtin_trap();
    std::string error;
    std::string text = tl::doc::DumpPatchText(again, &error);
    if (!text.empty()) (void)tl::doc::BuildPatchText(text, &error);
    if (again.top_container() == nullptr) return 0;
    tl::TlAudioMaster master(nullptr, *tl::CurrentRegistry());
    master.ChooseBlockSize(64);
    master.SetSampleRate(44100.0f);
    try {
        tl::EngineBuilder builder(master, nullptr);
        std::unique_ptr<tl::ug_container> root = builder.BuildTree(*again.top_container());
        master.Start(root.get());
        master.SetRunning(true);
        for (int block = 0; block < 4; ++block) master.ProcessBlock(64);
        master.SetRunning(false);
    } catch (const std::exception&) {
        // A patch the engine cannot play is refused, which is fine here.
    }
    return 0;
}
