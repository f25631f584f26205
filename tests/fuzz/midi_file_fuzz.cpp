// libFuzzer target: any bytes as a MIDI file. The reader takes the layout,
// then a "MIDI Player" loads the bytes (as a document's embedded file) and
// plays a few blocks, once and in a loop: no crash, no read past the bytes,
// no hang (a step that never advances would hold the audio thread), and
// every message it sends in time order.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/midi/midi_file.h"
#include "engine/midi/ug_midi_player.h"
#include "engine/module_factory.h"
#include "engine/tl_audio_master.h"
#include "engine/ug_container.h"
#include "registry/module_registry.h"
#include "shell/module_library.h"

namespace {

struct OneFile : tl::EmbeddedFiles {
    const std::vector<uint8_t>* FindByFileName(std::string_view) const override { return &bytes; }
    std::vector<uint8_t> bytes;
};

// Keeps what reaches it and checks its order.
class OrderCheck : public tl::ug_base {
public:
    std::unique_ptr<tl::ug_base> CreateInstance() const override { return std::make_unique<OrderCheck>(); }
    std::string_view ClassName() const override { return "OrderCheck"; }
    void ListInterface(tl::InterfaceList& list) override {
        list.Add(0, tl::ValuePlug(&in_, tl::DR_IN, tl::DT_MIDI, "MIDI In", ""));
    }
    void Process(int32_t count) override {
        while (!in_.IsEmpty()) {
            const tl::MidiEvent e = in_.Pop();
            if (e.time < last_) __builtin_trap();
            last_ = e.time;
        }
        tl::ug_base::Process(count);
    }

private:
    tl::midi_input in_;
    tl::SampleTime last_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<tl::ModuleRegistry> registry = tl::CreateModuleRegistry("", "");
    if (size == 0) return 0;
    static OneFile file;
    const uint8_t options = data[0];
    file.bytes.assign(data + 1, data + size);

    tl::smf::FileLayout layout;
    (void)tl::smf::ReadLayout(file.bytes, layout);

    registry->SetEmbeddedFiles(&file);
    {
        tl::TlAudioMaster master(nullptr, *registry, 1024);
        master.ChooseBlockSize(256);
        master.SetSampleRate(options & 1 ? 8000.0f : 96000.0f);
        auto root = std::make_unique<tl::ug_container>();
        root->master = &master;
        root->CreatePlugs();
        root->SetupSampleBlocks();
        auto adopt = [&](std::unique_ptr<tl::ug_base> m, int32_t order) {
            m->master = &master;
            if (m->plugs.empty()) m->CreatePlugs();
            m->SetupSampleBlocks();
            m->sort_order = order;
            return root->AddModule(std::move(m));
        };
        tl::ug_base* player = adopt(tl::CreateModuleByName(*registry, "MIDI Player"), 20);
        tl::ug_base* check = adopt(std::make_unique<OrderCheck>(), 10);
        check->Connect(player->GetPlug(tl::ug_midi_player::kMidiOut), check->GetPlug(0));
        player->SetPlugValueFromText(player->GetPlug(tl::ug_midi_player::kFileName), "fuzz");
        player->SetPlugValueFromText(player->GetPlug(tl::ug_midi_player::kLoopMode), options & 2 ? "1" : "0");
        player->SetPlugValueFromText(player->GetPlug(tl::ug_midi_player::kIgnoreTempo), options & 4 ? "1" : "0");
        // From 1 V (10 bpm) to 40 V (more than 300).
        player->SetPlugValueFromText(player->GetPlug(tl::ug_midi_player::kTempo),
                                     std::to_string(1 + (options >> 3) * 39 / 31));
        root->sort_order = 1000;
        for (auto& m : root->voices[0]->modules)
            if (m->sort_order < 0) m->sort_order = 30;
        master.Start(root.get());
        master.SetRunning(true);
        for (int block = 0; block < 16; ++block) master.ProcessBlock(256);
        std::string text;
        while (master.TakeMessage(text)) {
        }
        root->Close();
        master.SetRunning(false);
        root.reset();
    }
    registry->SetEmbeddedFiles(nullptr);
    return 0;
}
