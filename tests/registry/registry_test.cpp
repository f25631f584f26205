// The module registry: the built-in table, lookups, plug descriptions, the
// range and list mini-syntax and the file services.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "engine/tl_audio_master.h"
#include "engine/ug_base.h"
#include "engine/ug_container.h"
#include "registry/enum_list.h"
#include "registry/module_registry.h"
#include "shell/module_library.h"
#include "document/archive/archive_reader.h"
#include "engine/module_factory.h"

namespace tl {
namespace {

class RegistryTest : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so types appended in one do not shift
    // the ids seen by another.
    std::unique_ptr<ModuleRegistry> registry = CreateModuleRegistry("C:\\PLUGINS\\", "Bass");
};

TEST_F(RegistryTest, BuiltInTableOrderIdsNamesAndFlags) {
    // Ids run from 0 to 121; other tests rely on this when they expect the first appended type to
    // get 122.
    ASSERT_EQ(registry->size(), 122);
    struct Row {
        int32_t id;
        const char* name;
        int32_t flags;
    };
    const Row rows[] = {
        {0, "Oscillator", 0x100},   {3, "Container", 0x103},        {4, "IO Mod", 0x106},
        {45, "LED Indicator", 0x8}, {49, "LED Indicator", 0x180},   {71, "Float Adder", 0x8},
        {74, "MIDI Adder2", 0x8},   {86, "Soundfont Player", 0x1a0}, {90, "MIDI Automator", 0x500},
        {119, "Free Control", 0x80}, {121, "Control Plugs", 0x100},
    };
    for (const Row& r : rows) {
        const Module_Info* info = registry->Entry(r.id);
        ASSERT_NE(info, nullptr);
        // The id is also the position in the table, and the text id is that number after "BI", so
        // entry 3 is "BI3".
        EXPECT_EQ(info->id, r.id);
        EXPECT_EQ(info->GetId(), "BI" + std::to_string(r.id));
        EXPECT_EQ(info->name, r.name);
        EXPECT_EQ(info->flags, r.flags);
        EXPECT_TRUE(info->group_text.empty());
        EXPECT_TRUE(info->extra_text.empty());
    }
    // One past the end and a negative id give null instead of reading outside the table.
    EXPECT_EQ(registry->Entry(122), nullptr);
    EXPECT_EQ(registry->Entry(-1), nullptr);
    // The loop found group_text empty for this same entry, so GetGroup does not depend on that
    // field alone.
    EXPECT_EQ(registry->Entry(0)->GetGroup(), "Waveform");
    EXPECT_EQ(registry->Entry(87)->GetName(), "Phase Dist Osc");
    EXPECT_EQ(registry->Entry(1)->GetGroup(), "");
}

TEST_F(RegistryTest, Lookups) {
    EXPECT_EQ(registry->FindIdByName("LED Indicator"), 49);  // the later entry wins
    EXPECT_EQ(registry->FindIdByName("Float Adder"), 71);
    EXPECT_EQ(registry->FindIdByName("float adder"), -1);
    EXPECT_EQ(registry->FindIdByName("***"), -1);
    ASSERT_NE(registry->FindById("BI3"), nullptr);
    EXPECT_EQ(registry->FindById("BI3")->name, "Container");
    EXPECT_EQ(registry->FindById("bi3"), nullptr);
    // Text ids are compared as text: "BI03" is not read as the number 3.
    EXPECT_EQ(registry->FindById("BI03"), nullptr);
    EXPECT_EQ(CreateModuleByName(*registry, "No Such Module"), nullptr);
    auto extra = std::make_unique<Module_Info>();
    extra->name = "Float Adder";
    // The appended type takes the next free id and, as the later entry, hides the built-in 71 from
    // lookups by name.
    EXPECT_EQ(registry->Append(std::move(extra)), 122);
    EXPECT_EQ(registry->FindIdByName("Float Adder"), 122);
}

TEST_F(RegistryTest, TypesWithoutAnEngineClassFailLoudlyNamingTheType) {
    const Module_Info* osc = registry->Entry(0);
    // Passes either when the class is not built or when it is ug_oscillator2; it fails only if the
    // type is tied to some other class.
    EXPECT_FALSE(osc->HasEngineClass() && osc->engine_class != "ug_oscillator2");
    // A type whose engine class nobody registered (as an external library's
    // type can be).
    auto missing = std::make_unique<Module_Info>();
    missing->name = "Unbuilt Type";
    missing->engine_class = "ug_unbuilt_type";
    const Module_Info* unbuilt = registry->Entry(registry->Append(std::move(missing)));
    // The class name is set, yet the answer is false: HasEngineClass asks for a registered class,
    // not for a name. Without one there are no descriptions either.
    ASSERT_FALSE(unbuilt->HasEngineClass());
    EXPECT_TRUE(unbuilt->descriptions.empty());
    try {
        CreateModule(*unbuilt);
        FAIL() << "created a module for a type without a class";
    } catch (const std::runtime_error& e) {
        // The message must carry the type's name, its id and the class name, so that a failed load
        // can be traced to one type.
        EXPECT_NE(std::string(e.what()).find("\"Unbuilt Type\" (" + unbuilt->GetId() + ")"), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("ug_unbuilt_type"), std::string::npos);
    }
    // Panel-only types have no engine module at all, by design.
    EXPECT_TRUE(registry->Entry(35)->IsPanelOnly());
    // Null here means that nothing is to be built, unlike the exception above, so callers have to
    // handle both outcomes.
    EXPECT_EQ(CreateModule(*registry->Entry(35)), nullptr);
    EXPECT_THROW(registry->RegisterEngineClass("ug_no_such_class", nullptr), std::logic_error);
}

TEST_F(RegistryTest, DescriptionsComeFromTheModuleClass) {
    const Module_Info* adder = registry->Entry(71);
    ASSERT_TRUE(adder->HasEngineClass());
    ASSERT_EQ(adder->descriptions.size(), 2u);
    EXPECT_EQ(adder->descriptions[0].name, "Out");
    EXPECT_EQ(adder->descriptions[0].direction, DR_OUT);
    EXPECT_EQ(adder->descriptions[1].name, "In");
    EXPECT_EQ(adder->descriptions[1].flags, 640);
    EXPECT_EQ(adder->descriptions[1].datatype, DT_FSAMPLE);
    // The stored copies carry no addresses of the temporary module.
    for (const InterfaceObject& d : adder->descriptions) {
        // An address filled in by the module would dangle once that module is destroyed, so the
        // copies must hold null.
        EXPECT_EQ(d.value_address, nullptr);
        EXPECT_EQ(d.buffer_pointer_target, nullptr);
    }
    // Both rows of the MIDI adder class get it.
    EXPECT_EQ(registry->Entry(18)->descriptions.size(), registry->Entry(74)->descriptions.size());
    EXPECT_EQ(registry->Entry(4)->descriptions[0].flags, IO_SPARE);
}

TEST(InterfaceObject, AudioInputsGetTheAutomaticFlag) {
    float* p = nullptr;
    EXPECT_EQ(AudioPlug(&p, DR_IN, "a", "0").flags, IO_AUTO_AUDIO_IN);
    // Explicit flags are treated case by case: 0x200 comes back unchanged, while 0x12 comes back
    // as 0x13 with the lowest bit added. Outputs and value plugs get nothing added.
    EXPECT_EQ(AudioPlug(&p, DR_IN, "a", "0", "", 0x200).flags, 0x200);
    EXPECT_EQ(AudioPlug(&p, DR_IN, "a", "0", "", 0x12).flags, 0x13);
    EXPECT_EQ(AudioPlug(&p, DR_OUT, "a", "0").flags, 0);
    int16_t v = 0;
    EXPECT_EQ(ValuePlug(&v, DR_IN, DT_ENUM, "e", "0").flags, 0);
    EXPECT_EQ(ValuePlug(&v, DR_IN, DT_ENUM, "e", "0").value_type, PlugValueType::Int16);
    EXPECT_EQ(DirectionName(9), "unknowen");
}

TEST(EnumList, RangesAndLists) {
    struct Case {
        const char* list;
        int32_t min, max;
    };
    // An item without a number takes the previous value plus one, so "None=-1,Saw,Square,Pulse"
    // runs -1, 0, 1, 2. Digits in a label are not values: in "All=-1,1,2,3" the item "1" has value
    // 0 and the maximum is 2. The limits are taken over the whole list, so "None=10,0=0,1,2" gives
    // 0 to 10 although 10 comes first.
    const Case cases[] = {
        {"range 1,200", 1, 200},  {"range  -5, 5", -5, 5},       {"None=-1,Saw,Square,Pulse", -1, 2},
        {"All=-1,1,2,3", -1, 2},  {"None=10,0=0,1,2", 0, 10},    {"", 0, 0},
        {"Combo Box=0, LED Stack, Labeled LED Stack", 0, 2},
    };
    for (const Case& c : cases) {
        EnumRange r = GetEnumRange(c.list);
        EXPECT_EQ(r.min, c.min) << c.list;
        EXPECT_EQ(r.max, c.max) << c.list;
    }
    // A range has no labels, so the text is the number itself.
    EXPECT_EQ(GetEnumText("range 1,200", 7), "7");
    EXPECT_EQ(GetEnumText("None=-1,Saw,Square,Pulse", 1), "Square");
    // A value that no item has gives an empty text, not an error.
    EXPECT_EQ(GetEnumText("None=-1,Saw,Square,Pulse", 5), "");
    EXPECT_EQ(GetEnumText("<none>=-1,0 - Bank Select,1 - Mod Wheel,2 - Breath,3", 0), "0 - Bank Select");
    EXPECT_EQ(GetEnumText("<none>=-1,0 - Bank Select,1 - Mod Wheel,2 - Breath,3", 3), "3");
    EXPECT_EQ(GetEnumText("Combo Box=0, LED Stack", 1), "LED Stack");
    // An item that starts with the equals sign has no label before it, so it is kept whole as the
    // label "=5" and counted on from "a", giving 1. The next item is then 2, not 6.
    auto items = ParseEnumList("a,=5,b");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].label, "=5");
    EXPECT_EQ(items[1].value, 1);
    EXPECT_EQ(items[2].value, 2);
    auto none = ParseEnumList("None=10,0=0,1,2");
    // The explicit 0 restarts the count after 10, so the items hold 10, 0, 1 and 2.
    EXPECT_EQ(none[3].value, 2);
    EXPECT_EQ(none[3].label, "2");
}

TEST_F(RegistryTest, FileTypesAndPathCompletion) {
    ASSERT_EQ(registry->FileTypes().size(), 10u);
    EXPECT_EQ(registry->FileTypes()[0].extension, "");
    EXPECT_EQ(registry->FileTypes()[9].extension, "*");
    EXPECT_EQ(registry->FileTypeFor("sf2").description, "SoundFont Files");
    // An unmatched extension yields the "default" type, so callers get a usable entry either way.
    EXPECT_EQ(registry->FileTypeFor("SF2").description, "default");  // exact comparison
    EXPECT_EQ(registry->FileTypes()[1].default_folder, "C:\\PLUGINS\\Bass\\");
    // The extension is added only when the name has none: "song.mid" keeps its own. Names starting
    // with a drive or a slash are returned as they are.
    EXPECT_EQ(registry->CompletePath("drums", "wav"), "C:\\PLUGINS\\Bass\\drums.wav");
    EXPECT_EQ(registry->CompletePath("song.mid", "wav"), "C:\\PLUGINS\\Bass\\song.mid");
    EXPECT_EQ(registry->CompletePath("D:\\x\\y.wav", "wav"), "D:\\x\\y.wav");
    EXPECT_EQ(registry->CompletePath("/srv/y.wav", "wav"), "/srv/y.wav");
    // An empty name still gives a non-empty path, so testing the result for emptiness does not
    // detect a missing name.
    EXPECT_EQ(registry->CompletePath("", "wav"), "C:\\PLUGINS\\Bass\\.wav");
}

// Holds a single file, "loop.wav", found whatever the case of the name asked for. The returned
// pointer refers to a member, so it is good only while this object lives.
class FakeEmbedded : public EmbeddedFiles {
public:
    const std::vector<uint8_t>* FindByFileName(std::string_view name) const override {
        std::string lower(name);
        // The cast matters because tolower is undefined for negative char values.
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        return lower == "loop.wav" ? &bytes : nullptr;
    }
    std::vector<uint8_t> bytes{1, 2, 3, 4};
};

TEST(FileServices, OpenForReadingPrefersTheDiskThenEmbeddedFiles) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "tl_registry_test";
    std::filesystem::create_directories(dir / "Bass");
    // The separator is added by hand because the registry takes the folder as text that already
    // ends in one.
    std::string folder = dir.string() + "/";
    {
        // The inner scope closes the stream, which flushes the three bytes before the registry
        // opens the file.
        std::ofstream f(dir / "Bass" / "disk.wav", std::ios::binary);
        f << "abc";
    }
    auto registry = CreateModuleRegistry(folder, "Bass");
    auto disk = registry->OpenForReading("disk", "wav");
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(disk->Remaining(), 3u);
    // The file is not on disk and no embedded files are set yet, so this proves that the later
    // success comes from the embedded copy.
    EXPECT_EQ(registry->OpenForReading("LOOP.WAV", "wav"), nullptr);
    FakeEmbedded embedded;
    registry->SetEmbeddedFiles(&embedded);
    auto mem = registry->OpenForReading("LOOP.WAV", "wav");
    ASSERT_NE(mem, nullptr);
    uint8_t buf[8];
    // Eight bytes are asked for and four exist: a short read returns the count it delivered.
    EXPECT_EQ(mem->Read(buf, sizeof buf), 4u);
    EXPECT_EQ(buf[3], 4);
    EXPECT_EQ(registry->OpenForReading("other", "wav"), nullptr);
    disk.reset();  // Windows keeps an open file from being removed
    std::error_code ignored;
    // The error_code overload keeps a failed cleanup from throwing and failing the test.
    std::filesystem::remove_all(dir, ignored);
}

TEST(ProcessRegistry, CountedAcquisition) {
    EXPECT_EQ(CurrentRegistry(), nullptr);
    ModuleRegistry& a = AcquireRegistry("C:\\A\\", "One", &CreateModuleRegistry);
    // While a registry exists, a second acquisition returns it and ignores the new folder, name
    // and factory, so the folder stays that of the first caller. Each acquisition needs its own
    // release; the registry goes away with the second one here.
    ModuleRegistry& b = AcquireRegistry("C:\\B\\", "Two", &CreateModuleRegistry);
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a.Folder(), "C:\\A\\");
    ReleaseRegistry();
    EXPECT_EQ(CurrentRegistry(), &a);
    ReleaseRegistry();
    EXPECT_EQ(CurrentRegistry(), nullptr);
}

// Every type whose class is built can be created, opened and run for two
// blocks, and its outputs stay finite. The registry's folder is a fresh one:
// recorders write their files there.
TEST(EveryModule, RunsTwoBlocksWithFiniteOutputs) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "tl_every_module";
    // Clears what an aborted run left behind: a failed ASSERT returns before the removal at the
    // end.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::unique_ptr<ModuleRegistry> registry = CreateModuleRegistry(folder.string() + "/", "Bass");
    int built = 0;
    for (int32_t id = 0; id < registry->size(); ++id) {
        const Module_Info* info = registry->Entry(id);
        if (!info->HasEngineClass()) continue;
        ++built;
        SCOPED_TRACE(info->name);
        // A new master for each type starts its sample clock at 0, which is why two blocks of 441
        // must end at 882.
        TlAudioMaster master(nullptr, *registry);
        master.ChooseBlockSize(441);
        master.SetSampleRate(44100.0f);
        {
            // The container and its module point to the master, so this scope destroys them before
            // it.
            ug_container root;
            root.master = &master;
            std::unique_ptr<ug_base> made = CreateModule(*info);
            ASSERT_NE(made, nullptr);
            // The master is set before the plugs and sample blocks are made, and both are made
            // before the container takes the module over.
            made->master = &master;
            made->CreatePlugs();
            made->SetupSampleBlocks();
            // Ownership moves to the container here; only the returned pointer may be used
            // afterwards.
            ug_base* m = root.AddModule(std::move(made));
            master.Start(&root);
            master.SetRunning(true);
            master.ProcessBlock(441);
            master.ProcessBlock(441);
            EXPECT_EQ(master.SampleClock(), 882u);
            // Looks once, after the second block, at whatever the output buffers then hold, over
            // their full size.
            for (auto& block : m->out_blocks)
                for (int i = 0; i < block->size(); ++i) ASSERT_TRUE(std::isfinite(block->buffer()[i]));
            root.Close();
        }
    }
    EXPECT_GE(built, 4);  // at least the engine's own modules
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tl
