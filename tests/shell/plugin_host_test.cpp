// What a host sees of the built plug-in: creation and refusal through the
// entry, the interface record, texts, pins and capabilities, and MIDI back
// to the host with the delta-frame rules.
#include <cstring>
#include <fstream>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "tests/shell/shell_fixture.h"

namespace tl::test {
namespace {

// Host MIDI to host MIDI through one merging module.
PatchMaker MidiThruPatch() {
    PatchMaker p;
    doc::CUG* merge = p.Add("MIDI Adder2");
    p.FromHost(PatchMaker::Plug(*merge, "MIDI In"));
    p.ToHost(PatchMaker::Plug(*merge, "MIDI Out"));
    return p;
}

TEST_F(ShellTest, MidiComesBackWithTheDeltaFrameRules) {
    auto plugin = Load(MidiThruPatch(), "Thru");
    ASSERT_TRUE(plugin);
    vst2::AEffect* fx = plugin->effect();
    EXPECT_EQ(plugin->Dispatch(vst2::effCanDo, 0, 0, const_cast<char*>("receiveVstMidiEvent")), 1);
    EXPECT_EQ(plugin->Dispatch(vst2::effCanDo, 0, 0, const_cast<char*>("sendVstMidiEvent")), 1);

    const int32_t frames = 256;
    plugin->Dispatch(vst2::effSetBlockSize, 0, frames);
    plugin->Dispatch(vst2::effMainsChanged, 0, 1);
    vsthost::MidiEventList events;
    events.Add(-5, 0x80, 61, 0);            // late: at the block start
    events.Add(10, 0x90, 60, 100);          // in this block at 10
    events.Add(20, 0xC3, 7, 0);             // program change: third byte 0xFF
    events.Add(30, 0xD1, 99, 0);            // channel pressure: third byte 0xFF
    events.Add(frames + 5, 0xB0, 1, 64);    // beyond this block: 5 into the next
    plugin->Dispatch(vst2::effProcessEvents, 0, 0, events.get());
    std::vector<float> out(static_cast<size_t>(frames));
    float* outs[1] = {out.data()};
    fx->processReplacing(fx, nullptr, outs, frames);

    struct Expected {
        int32_t delta;
        uint8_t status, data1, data2;
    };
    const Expected first_block[] = {{0, 0x80, 61, 0}, {10, 0x90, 60, 100}, {20, 0xC3, 7, 0xFF}, {30, 0xD1, 99, 0xFF}};
    ASSERT_EQ(plugin->midi_out.size(), std::size(first_block));
    for (size_t i = 0; i < std::size(first_block); ++i) {
        const auto& got = plugin->midi_out[i];
        EXPECT_EQ(got.delta_frames, first_block[i].delta) << i;
        EXPECT_EQ(got.data[0], first_block[i].status) << i;
        EXPECT_EQ(got.data[1], first_block[i].data1) << i;
        EXPECT_EQ(got.data[2], first_block[i].data2) << i;
    }
    plugin->midi_out.clear();
    fx->processReplacing(fx, nullptr, outs, frames);
    ASSERT_EQ(plugin->midi_out.size(), 1u);
    EXPECT_EQ(plugin->midi_out[0].delta_frames, 5);
    EXPECT_EQ(plugin->midi_out[0].data[0], 0xB0);
    plugin->Dispatch(vst2::effMainsChanged, 0, 0);
}

// A host may hand over a block's MIDI in several lists and free each list
// when the call returns: every list counts, and what does not fit the block's
// buffer is dropped and counted, never written past it.
TEST_F(ShellTest, SeveralEventListsBeforeOneBlockAllArrive) {
    auto plugin = Load(MidiThruPatch(), "Lists");
    ASSERT_TRUE(plugin);
    vst2::AEffect* fx = plugin->effect();
    const int32_t frames = 64;
    plugin->Dispatch(vst2::effSetBlockSize, 0, frames);
    plugin->Dispatch(vst2::effMainsChanged, 0, 1);
    {
        vsthost::MidiEventList first;
        first.Add(3, 0x90, 60, 100);
        plugin->Dispatch(vst2::effProcessEvents, 0, 0, first.get());
    }  // the host's list is gone before the block runs
    {
        vsthost::MidiEventList second;
        second.Add(7, 0x90, 64, 90);
        plugin->Dispatch(vst2::effProcessEvents, 0, 0, second.get());
    }
    std::vector<float> out(static_cast<size_t>(frames));
    float* outs[1] = {out.data()};
    fx->processReplacing(fx, nullptr, outs, frames);
    ASSERT_EQ(plugin->midi_out.size(), 2u);
    EXPECT_EQ(plugin->midi_out[0].delta_frames, 3);
    EXPECT_EQ(plugin->midi_out[0].data[1], 60);
    EXPECT_EQ(plugin->midi_out[1].delta_frames, 7);
    EXPECT_EQ(plugin->midi_out[1].data[1], 64);

    // Far more than a block holds: the block plays what fits.
    plugin->midi_out.clear();
    vsthost::MidiEventList flood;
    for (int32_t i = 0; i < 3000; ++i) flood.Add(i % frames, 0xB0, 1, i % 128);
    plugin->Dispatch(vst2::effProcessEvents, 0, 0, flood.get());
    fx->processReplacing(fx, nullptr, outs, frames);
    EXPECT_GT(plugin->midi_out.size(), 0u);
    EXPECT_LE(plugin->midi_out.size(), size_t(400));  // what one block hands the host
    plugin->Dispatch(vst2::effEditIdle, 0, 0);  // engine messages are shown at idle
    plugin->Dispatch(vst2::effMainsChanged, 0, 0);
    bool told = false;
    for (const std::string& m : plugin->messages) told |= m.find("some were dropped") != std::string::npos;
    EXPECT_TRUE(told);
}

TEST_F(ShellTest, InterfaceRecordTextsAndPinsComeFromTheDocument) {
    PatchMaker p;
    p.document().header.unique_id = "Ab";  // padded with spaces
    p.document().header.plugin_flags = 1 | 2;  // synth, stereo pins allowed
    p.document().header.can_mono = false;
    p.document().header.vendor_text = std::string(100, 'v');  // longer than the host's buffer
    p.patch->set_title("A patch title longer than thirty-one characters");
    const char* names[] = {"Left", "Right", "Rear channel"};
    for (const char* name : names) {
        doc::CUG* sum = p.Add("Float Adder");
        p.ToHost(PatchMaker::Plug(*sum, "Out"));
        // The border plug is named after what feeds it.
        for (const auto& plug : p.patch->plugs())
            if (auto* io = dynamic_cast<doc::CPlugIO2*>(plug.get()); io && io->name() == "Out") io->set_name(name);
    }
    auto plugin = Load(p, "Texts");
    ASSERT_TRUE(plugin);
    vst2::AEffect* fx = plugin->effect();
    EXPECT_EQ(fx->numOutputs, 3);
    EXPECT_EQ(fx->numInputs, 0);
    EXPECT_EQ(fx->numParams, 0);
    EXPECT_EQ(fx->numPrograms, 1);  // no "Patch Select" module
    EXPECT_EQ(fx->uniqueID, vst2::FourCC('A', 'b', ' ', ' '));
    EXPECT_TRUE(fx->flags & vst2::effFlagsIsSynth);
    EXPECT_FALSE(fx->flags & vst2::effFlagsCanMono);
    EXPECT_TRUE(fx->flags & vst2::effFlagsCanReplacing);
    EXPECT_FALSE(fx->flags & vst2::effFlagsHasEditor);
    EXPECT_EQ(plugin->DispatchText(vst2::effGetEffectName, 0, 64), "A patch title longer than thirt");
    EXPECT_EQ(plugin->DispatchText(vst2::effGetVendorString, 0, 200), std::string(63, 'v'));
    EXPECT_EQ(plugin->DispatchText(vst2::effGetProductString, 0, 64), "Test product");
    EXPECT_EQ(plugin->Dispatch(vst2::effGetVendorVersion), 1);
    EXPECT_EQ(plugin->Dispatch(vst2::effCanDo, 0, 0, const_cast<char*>("receiveVstMidiEvent")), -1);
    EXPECT_EQ(plugin->Dispatch(vst2::effCanDo, 0, 0, const_cast<char*>("sendVstMidiEvent")), -1);
    EXPECT_EQ(plugin->Dispatch(vst2::effCanDo, 0, 0, const_cast<char*>("receiveVstMidiEventX")), 0);

    // Three outputs: an odd count never makes stereo pins.
    for (int32_t i = 0; i < 3; ++i) {
        vst2::VstPinProperties pin;
        std::memset(&pin, 0x55, sizeof pin);
        ASSERT_EQ(plugin->Dispatch(vst2::effGetOutputProperties, i, 0, &pin), 1);
        EXPECT_EQ(pin.flags, vst2::kVstPinIsActive);
        EXPECT_STREQ(pin.label, names[i]);
        EXPECT_EQ(std::string(pin.shortLabel), std::string(names[i]).substr(0, 7));
        EXPECT_EQ(pin.arrangementType, 0);
    }
    vst2::VstPinProperties pin;
    EXPECT_EQ(plugin->Dispatch(vst2::effGetOutputProperties, 3, 0, &pin), 0);
}

TEST_F(ShellTest, StereoPinsNeedAnEvenCountAndTheHeaderFlag) {
    for (int32_t flags : {0, 2}) {
        PatchMaker p;
        p.document().header.plugin_flags = flags;
        for (int c = 0; c < 2; ++c) p.ToHost(PatchMaker::Plug(*p.Add("Float Adder"), "Out"));
        auto plugin = Load(p, "Stereo" + std::to_string(flags));
        ASSERT_TRUE(plugin);
        vst2::VstPinProperties pin;
        ASSERT_EQ(plugin->Dispatch(vst2::effGetOutputProperties, 1, 0, &pin), 1);
        EXPECT_EQ(pin.flags, flags ? vst2::kVstPinIsActive | vst2::kVstPinIsStereo : vst2::kVstPinIsActive);
    }
}

TEST_F(ShellTest, LibraryWithoutDocumentIsRefusedWithTheDataFileMessage) {
    const std::filesystem::path library = folder_ / ("Lonely" + Library().extension().string());
    std::filesystem::copy_file(Library(), library);
#if defined(_WIN32)
    // The build's own library carries the demo: take its resources out.
    {
        HANDLE update = BeginUpdateResourceW(library.c_str(), TRUE);
        ASSERT_NE(update, nullptr);
        ASSERT_TRUE(EndUpdateResourceW(update, FALSE));
    }
#endif
    std::string error;
    auto plugin = vsthost::HostedPlugin::Load(library, &error);
    EXPECT_EQ(plugin, nullptr);
    const std::filesystem::path data = folder_ / "Lonely.dat";
    EXPECT_EQ(error, "Lonely: Can't find plugin data file. (" + data.string() + ")");
}

TEST_F(ShellTest, DataFileNameChangesOnlyTheFileNamesExtension) {
    // A dot in a folder name is not an extension.
    const std::filesystem::path folder = folder_ / "my.plugins";
    const std::filesystem::path library = Bundle(MidiThruPatch(), "Dotted", folder);
    ASSERT_TRUE(std::filesystem::exists(library));
    std::string error;
    auto plugin = vsthost::HostedPlugin::Load(library, &error);
    EXPECT_NE(plugin, nullptr) << error;
}

TEST_F(ShellTest, DamagedDocumentsAreRefusedWithAMessage) {
    const std::vector<uint8_t> good = MidiThruPatch().Bytes();
    const std::vector<std::vector<uint8_t>> damaged = {
        {1, 2, 3},                                            // too short
        std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2)),  // cut short
        {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0},                 // a version from the future
    };
    int n = 0;
    for (const auto& bytes : damaged) {
        const std::filesystem::path document = folder_ / ("bad" + std::to_string(n) + ".tldoc");
        {
            std::ofstream out(document, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        std::string error;
        const std::filesystem::path library =
            cli::BundlePatch(document, Library(), folder_ / ("Bad" + std::to_string(n)), &error);
        ASSERT_FALSE(library.empty()) << error;
        auto plugin = vsthost::HostedPlugin::Load(library, &error);
        EXPECT_EQ(plugin, nullptr) << "case " << n;
        EXPECT_FALSE(error.empty());
        EXPECT_NE(error, "the plug-in refused to be created") << "case " << n << ": no message";
        ++n;
    }
}

TEST_F(ShellTest, TwoInstancesOfOneLibraryLiveAndDieIndependently) {
    const std::filesystem::path library = Bundle(MidiThruPatch(), "Twice");
    std::string error;
    auto first = vsthost::HostedPlugin::Load(library, &error);
    ASSERT_NE(first, nullptr) << error;
    auto second = vsthost::HostedPlugin::Load(library, &error);
    ASSERT_NE(second, nullptr) << error;
    first.reset();
    // The shared registry survives the first instance.
    second->Dispatch(vst2::effMainsChanged, 0, 1);
    EXPECT_TRUE(second->messages.empty());
    vsthost::MidiEventList events;
    events.Add(3, 0x90, 64, 1);
    second->Dispatch(vst2::effProcessEvents, 0, 0, events.get());
    std::vector<float> out(64);
    float* outs[1] = {out.data()};
    second->effect()->processReplacing(second->effect(), nullptr, outs, 64);
    ASSERT_EQ(second->midi_out.size(), 1u);
    EXPECT_EQ(second->midi_out[0].delta_frames, 3);
}

}  // namespace
}  // namespace tl::test
