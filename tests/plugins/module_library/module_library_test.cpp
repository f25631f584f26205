// External module libraries: types described from small libraries built
// beside this suite (test_module_library.c), their engine modules run in a
// patch, refusals of bad libraries, and a text patch carrying a library
// rendered by the tool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <algorithm>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

#include "document/model/document.h"
#include "document/model/embedded_file.h"
#include "document/model/module_classes.h"
#include "document/model/patch_text.h"
#include "engine/construction/sound_engine.h"
#include "engine/tl_audio_master.h"
#include "platform/messages.h"
#include "platform/services.h"
#include "plugins/module_library/module_info_plugin.h"
#include "plugins/module_library/ug_plugin.h"
#include "tests/shell/patch_maker.h"
#include "tests/support/allocation_counter.h"
#include "tools/host/audio_analysis.h"
#include "tools/host/wav_file.h"

namespace tl::test {
namespace {

namespace fs = std::filesystem;

// What the test libraries log (test_module_library.c).
enum { LOG_DISPATCH = 0, LOG_EVENT = 1, LOG_HOST_ANSWER = 2, LOG_TEXT_SET = 3, LOG_MAIN_CALL = 4, LOG_LINK = 5 };
// Has the layout of tlp_log_entry in the C source, because the pointer from tlp_log_at is read as
// this type. Field order and widths must change in both places together. What a to e hold depends
// on "what": for LOG_EVENT they are time, kind, param1, param2 and payload.
struct LogEntry {
    int32_t object, what, a, b, c, d, e;
};

fs::path LibraryPath(const std::string& kind) { return fs::path(TL_TEST_LIBRARY_DIR) / ("tlp_" + kind + ".tlp"); }

// The library's own log, read through the same loaded image the host uses.
class LibraryLog {
public:
    // Clears the log as its last step, so it has to be constructed before the activity a test
    // wants to count. It throws when the library cannot be opened, since gtest's ASSERT macros
    // cannot be used in a constructor.
    explicit LibraryLog(const std::string& kind) {
        std::string error;
        library_ = platform::DynamicLibrary::Open(LibraryPath(kind), &error);
        if (!library_) throw std::runtime_error(error);
        size_ = reinterpret_cast<int (*)()>(library_->Symbol("tlp_log_size"));
        at_ = reinterpret_cast<const LogEntry* (*)(int)>(library_->Symbol("tlp_log_at"));
        reinterpret_cast<void (*)()>(library_->Symbol("tlp_log_clear"))();
    }
    // Gives copies in the order they were logged. Clearing the log or adding to it later does not
    // change a vector already returned.
    std::vector<LogEntry> Entries(int32_t what) const {
        std::vector<LogEntry> out;
        for (int i = 0; i < size_(); ++i)
            if (at_(i)->what == what) out.push_back(*at_(i));
        return out;
    }
    std::vector<LogEntry> Of(int32_t object, int32_t what) const {
        std::vector<LogEntry> out;
        for (const LogEntry& e : Entries(what))
            if (e.object == object) out.push_back(e);
        return out;
    }

private:
    // The two function pointers below lead into this image, so it has to stay open for as long as
    // they are called.
    std::unique_ptr<platform::DynamicLibrary> library_;
    int (*size_)() = nullptr;
    const LogEntry* (*at_)(int) = nullptr;
};

bool Contains(const std::vector<platform::ShownMessage>& shown, const std::string& part) {
    for (const auto& m : shown)
        if (m.text.find(part) != std::string::npos) return true;
    return false;
}

std::string AllTexts(const std::vector<platform::ShownMessage>& shown) {
    std::string all;
    for (const auto& m : shown) all += m.text + "\n";
    return all;
}

TEST(ModuleLibraryType, DescribesItselfFromInfoRecordAndPlugListing) {
    LibraryLog log("voice");
    platform::CapturingMessageSink messages;
    Module_Info_Plugin type(LibraryPath("voice"), "tlp_voice.tlp", "", 130);
    EXPECT_TRUE(messages.Taken().empty());
    EXPECT_EQ(type.GetId(), "TlVoice");
    EXPECT_EQ(type.name, "Test Voice");
    EXPECT_EQ(type.extra_text, "A sine at the last note's pitch");
    EXPECT_EQ(type.engine_flags, 0x200);
    EXPECT_EQ(type.id, 130);
    EXPECT_EQ(type.flags, MI_HAS_ENGINE_MODULE);

    struct Expected {
        const char* name;
        int32_t direction, datatype, flags;
        const char* default_value;
    };
    // The rows stand in the order of the library's plug numbers, since row i is compared with
    // description i. The last row is index 6, listed there with direction 3 and datatype 1. The
    // library lists "Gate" and "Audio Out" with flags 0, so the 0x1 expected here is added while
    // the listing is read.
    const Expected expected[] = {
        {"MIDI In", DR_IN, DT_MIDI, 0, ""},       {"MIDI In 2", DR_IN, DT_MIDI, 0, ""},
        {"Gate", DR_IN, DT_FSAMPLE, 0x1, "0"},    {"Level", DR_IN, DT_FLOAT, 0, "0.5"},
        {"Audio Out", DR_OUT, DT_FSAMPLE, 0x1, "0"}, {"MIDI Out", DR_OUT, DT_MIDI, 0, ""},
        {"Label", DR_PARAMETER, DT_TEXT, 0, "voice"},
    };
    // Has to stop the test on failure, because the loop below indexes descriptions by the length
    // of the expected table.
    ASSERT_EQ(type.descriptions.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const InterfaceObject& d = type.descriptions[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(d.name, expected[i].name);
        EXPECT_EQ(d.direction, expected[i].direction);
        EXPECT_EQ(d.datatype, expected[i].datatype);
        EXPECT_EQ(d.flags, expected[i].flags);
        EXPECT_EQ(d.default_value, expected[i].default_value);
        EXPECT_EQ(d.value_address, nullptr);  // the temporary object's variables are not kept
    }
    // The describing object answered a call from inside "main", was asked
    // for its info and plugs, and was neither opened nor closed.
    const auto mains = log.Entries(LOG_MAIN_CALL);
    ASSERT_EQ(mains.size(), 1u);
    // The logged value is the host's answer to the vendor call made inside the entry function, so
    // 1 means that it was answered there.
    EXPECT_EQ(mains[0].a, 1);
    std::vector<int32_t> opcodes;
    for (const LogEntry& e : log.Entries(LOG_DISPATCH)) opcodes.push_back(e.a);
    // One call for the info record, then eight for the listing: seven plugs, indexes 0 to 6, and
    // an eighth call answered 0, which ends the list.
    EXPECT_EQ(opcodes, (std::vector<int32_t>{9, 6, 6, 6, 6, 6, 6, 6, 6}));

    // Reloading ("Reload DLL") describes the type again with a new object.
    type.ReloadLibrary();
    EXPECT_TRUE(type.loaded());
    EXPECT_EQ(type.GetId(), "TlVoice");
    EXPECT_EQ(type.descriptions.size(), std::size(expected));
    // The log was not cleared in between, so the first load and the reload count together.
    EXPECT_EQ(log.Entries(LOG_MAIN_CALL).size(), 2u);
}

TEST(ModuleLibraryType, WithoutIdentifierInInfoRecordAsksForNameAndIdentifier) {
    platform::CapturingMessageSink messages;
    Module_Info_Plugin type(LibraryPath("fallback"), "tlp_fallback.tlp", "Folder", 200);
    EXPECT_TRUE(messages.Taken().empty());
    EXPECT_EQ(type.name, "Fallback Voice");
    EXPECT_EQ(type.GetId(), "TlFallback");
    // This library leaves the info record untouched, so there is no help text and the identifier
    // is expected in its place.
    EXPECT_EQ(type.extra_text, "TlFallback");
    EXPECT_EQ(type.group_text, "Folder");
    ASSERT_EQ(type.descriptions.size(), 1u);
    EXPECT_EQ(type.descriptions[0].name, "Out");
}

TEST(ModuleLibraryType, UnacceptableLibrariesAreRefusedWithOneClearMessage) {
    struct Case {
        const char* kind;
        const char* message;
    };
    const Case cases[] = {
        {"missing", "Can't load TL Plugin("},
        {"no_main", "Can't load TL Plugin. (dosn't export 'main()' function). ("},
        {"bad_magic", "Can't load TL Plugin. ('main()' gave an object of unknown magic 0x12345678). ("},
        {"null_main", "Can't load TL Plugin. ('main()' gave no object). ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        platform::CapturingMessageSink messages;
        const std::string file = std::string("tlp_") + c.kind + ".tlp";
        Module_Info_Plugin type(LibraryPath(c.kind), file, "", 200);
        EXPECT_TRUE(type.descriptions.empty());
        EXPECT_EQ(type.GetId(), "");
        // Tells whether the file was opened, not whether its entry is usable: three of the four
        // cases load and are refused later. The std::string makes this a comparison of text and
        // not of pointers.
        EXPECT_EQ(type.loaded(), c.kind != std::string("missing"));
        EXPECT_EQ(type.CreatePluginModule(), nullptr);
        EXPECT_EQ(type.CreatePluginModule(), nullptr);
        const auto shown = messages.Taken();
        // Once per load, however many modules are attempted.
        ASSERT_EQ(shown.size(), 1u) << AllTexts(shown);
        // Searching backwards from position 0 can only match at the very start, so this is a
        // "begins with" test. The path is looked for separately, as it depends on where the
        // libraries were built.
        EXPECT_EQ(shown[0].text.rfind(c.message, 0), 0u) << shown[0].text;
        EXPECT_NE(shown[0].text.find(LibraryPath(c.kind).string()), std::string::npos) << shown[0].text;
    }
}

TEST(ModuleLibraryType, HostileListingsAreCutAndCleaned) {
    {
        platform::CapturingMessageSink messages;
        Module_Info_Plugin type(LibraryPath("hostile"), "tlp_hostile.tlp", "", 200);
        const auto shown = messages.Taken();
        EXPECT_TRUE(Contains(shown, "plug 2 has an unknown datatype")) << AllTexts(shown);
        EXPECT_EQ(type.name, "tlp_hostile");  // a null name keeps the file's
        EXPECT_EQ(type.extra_text, "");
        // The library sets engine_flags to -1, every bit, so what remains is exactly the set of
        // bits a library is allowed to give.
        EXPECT_EQ(type.engine_flags, Module_Info_Plugin::kLibraryEngineFlags);
        // The library lists three plugs. Index 2 has datatype 9 and is refused, while those at 0
        // and 1 are kept with their null texts turned into empty ones.
        ASSERT_EQ(type.descriptions.size(), 2u);
        EXPECT_EQ(type.descriptions[0].name, "");
        EXPECT_EQ(type.descriptions[0].default_value, "");
        EXPECT_EQ(type.descriptions[1].flags, 0);  // multi-input, bare and duplicating bits dropped
    }
    {
        platform::CapturingMessageSink messages;
        Module_Info_Plugin type(LibraryPath("endless"), "tlp_endless.tlp", "", 200);
        const auto shown = messages.Taken();
        EXPECT_TRUE(Contains(shown, "lists more than 256 plugs")) << AllTexts(shown);
        // The library answers 1 for whatever index it is asked about, so only the limit ends the
        // loop. The plugs read up to that point are kept.
        EXPECT_EQ(type.descriptions.size(), size_t(Module_Info_Plugin::kMaxPlugs));
        // It also claims a built-in type's identifier, which it may not take.
        EXPECT_TRUE(Contains(shown, "gives the identifier BI3 of a built-in type")) << AllTexts(shown);
        EXPECT_EQ(type.GetId(), "");
    }
}

// A patch of library modules run by the engine, without a host.
class ModuleLibraryPatch : public ::testing::Test {
protected:
    ModuleLibraryPatch() {
        // The members are constructed before this body runs, so registry_use_ is already in place
        // when the current registry is asked for.
        ModuleRegistry& registry = *CurrentRegistry();
        for (const char* kind : {"voice", "gain", "hostile"})
            registry.RegisterLibraryFile("", std::string("tlp_") + kind + ".tlp", LibraryPath(kind).string());
    }
    // Builds the engine from the patch as it stands, so modules have to be added and wired, and
    // plug values set, before this is called.
    void Start() {
        SoundEngine::Settings settings;
        settings.host_block_size = 256;
        engine_ = SoundEngine::Start(*maker_.top(), *CurrentRegistry(), nullptr, nullptr, settings);
    }
    // Null if the module's engine counterpart is not a ug_plugin, so callers check the result
    // before they use it.
    ug_plugin* EngineModule(const doc::CUG* module) {
        return dynamic_cast<ug_plugin*>(engine_->builder().EngineModuleOf(module));
    }

    // Members are destroyed in reverse order: the engine goes first, then the patch it was built
    // from, and the registry use last.
    RegistryUse registry_use_;
    PatchMaker maker_;
    std::unique_ptr<SoundEngine> engine_;
};

TEST_F(ModuleLibraryPatch, OpensInOrderPropagatesStatusAndPlacesLateEvents) {
    LibraryLog voice_log("voice");
    LibraryLog gain_log("gain");
    doc::CUG* a = maker_.Add("Test Voice");
    doc::CUG* b = maker_.Add("Test Voice");
    doc::CUG* gain = maker_.Add("Test Gain");
    PatchMaker::Wire(PatchMaker::Plug(*a, "MIDI Out"), PatchMaker::Plug(*b, "MIDI In"));
    PatchMaker::Wire(PatchMaker::Plug(*a, "Audio Out"), PatchMaker::Plug(*gain, "Signal In"));
    ASSERT_EQ(a->type_id(), "TlVoice");
    ASSERT_EQ(static_cast<doc::CPlugin*>(a)->plugin_id, "TlVoice");
    Start();
    ug_plugin* engine_a = EngineModule(a);
    ASSERT_NE(engine_a, nullptr);
    ASSERT_NE(engine_a->library_object, nullptr);
    TlAudioMaster& master = engine_->master();
    const int32_t block = master.block_size();
    // Moves the clock on by one block, so that time 10 in the event below lies in the past.
    master.ProcessBlock(block);
    // A note-on dated before the module's clock: delivered at the clock. The
    // libraries' calls (status, MIDI, a new text) allocate nothing.
    AllocationCounter::Begin();
    // 0x7F4590 holds status 0x90 in its low byte, then note 0x45 (69) and velocity 0x7F (127),
    // which is how the library takes it apart. The 7 is a tag that comes back as the event's
    // payload and marks this note apart from its echo.
    engine_a->AddEventWaking(engine_a->NewEvent(10, UET_MIDI, 0x7F4590, 7));
    master.ProcessBlock(block);
    master.ProcessBlock(block);
    EXPECT_EQ(AllocationCounter::End(), 0u);
    // Closed before the log is read, because the checks below also expect the entries made at
    // closing.
    engine_->Close();

    // Every object made for the engine: listed, then 2, 3 and 0 at open, 1 at close.
    const auto opens = voice_log.Entries(LOG_DISPATCH);
    std::vector<int32_t> engine_objects;
    // The objects that only described the type were never opened, so this filter leaves the two
    // voices of the patch.
    for (const LogEntry& e : opens)
        if (e.a == TLP_OPEN) engine_objects.push_back(e.object);
    ASSERT_EQ(engine_objects.size(), 2u);
    for (int32_t object : engine_objects) {
        std::vector<int32_t> sequence;
        for (const LogEntry& e : voice_log.Of(object, LOG_DISPATCH)) {
            // The number of listing calls follows the number of plugs, so they are left out and
            // only the order of the others is compared.
            if (e.a == TLP_LIST_PLUG) continue;
            sequence.push_back(e.a);
            if (e.a == TLP_SET_BLOCK_SIZE) {
                EXPECT_EQ(e.c, block);
            }
            if (e.a == TLP_OPEN) {
                EXPECT_EQ(e.c, 1);
            }
        }
        EXPECT_EQ(sequence, (std::vector<int32_t>{2, 3, 0, 1}));
        // Text plug: set through the host while open, cleared at close.
        const auto texts = voice_log.Of(object, LOG_TEXT_SET);
        // One entry is made at opening, after the label was compared with "opened", and one at
        // closing, after it was found null. The text set while a note plays is not logged, so the
        // count stays at two.
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].a, 1);
        EXPECT_EQ(texts[1].a, 1);
    }

    // The late note reached the first voice at its clock (one block in), and
    // its echo, asked for 10 samples earlier still, reached the second at
    // the same time on its first MIDI input: tag 1, the later input being 0.
    std::vector<int32_t> tags;
    for (int32_t object : engine_objects)
        for (const LogEntry& e : voice_log.Of(object, LOG_EVENT)) {
            if (e.b != UET_MIDI) continue;
            tags.push_back(e.d);
            EXPECT_EQ(e.a, block) << "object " << object;
            EXPECT_EQ(e.c, 0x7F4590);
        }
    // Sorted because the objects come in the order they were opened, which need not be the order
    // in which the note passes from one voice to the other.
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ(tags, (std::vector<int32_t>{1, 7}));

    // Status of the voice's output as the gain saw it: running from the
    // start, then a stop asked for before the clock (dropped), one 3 samples
    // into the second block (delivered: ST_STOP raises the plug to a one-off
    // but the record keeps 0) and running again a sample later.
    std::vector<std::pair<int32_t, int32_t>> statuses;  // time, status
    // The payload of a status change is the plug number, and 0 is the gain's "Signal In". Changes
    // on its "Gain" input are left out this way.
    for (const LogEntry& e : gain_log.Entries(LOG_EVENT))
        if (e.b == UET_STAT_CHANGE && e.e == 0) statuses.emplace_back(e.a, e.c);
    // Has to stop the test on failure, since the checks below read the second entry from the end.
    ASSERT_GE(statuses.size(), 3u);
    EXPECT_LT(statuses[0].first, block);
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), std::make_pair(0, int32_t(ST_RUN))), statuses.end());
    EXPECT_EQ(statuses[statuses.size() - 2], std::make_pair(block + 3, int32_t(ST_STOP)));
    EXPECT_EQ(statuses.back(), std::make_pair(block + 4, int32_t(ST_RUN)));
    // The voice asks for two stops, at one sample before the clock and at three after it. A count
    // of one shows that the early one was dropped and not moved to the clock.
    EXPECT_EQ(std::count_if(statuses.begin(), statuses.end(), [](const auto& s) { return s.second == ST_STOP; }), 1);
}

TEST_F(ModuleLibraryPatch, ClonesFindTheirPrototypeAndNextClone) {
    doc::CContainer* voices = static_cast<doc::CContainer*>(maker_.Add("Container"));
    PatchMaker::Plug(*voices, "Polyphony").set_value("3");
    doc::CUG* notes = PatchMaker::Add(*voices, "Midi to CV");
    doc::CUG* voice = PatchMaker::Add(*voices, "Test Voice");
    PatchMaker::Wire(PatchMaker::Plug(*notes, "Gate"), PatchMaker::Plug(*voice, "Gate"));
    LibraryLog log("voice");
    Start();
    // The library asks for its prototype and next clone while it is being opened, so starting and
    // closing is enough and no block has to be run.
    engine_->Close();

    std::vector<int32_t> objects;
    for (const LogEntry& e : log.Entries(LOG_DISPATCH))
        if (e.a == TLP_OPEN) objects.push_back(e.object);
    ASSERT_EQ(objects.size(), 3u);
    // Means "none seen yet". It has to differ from -1, which the library logs for a null object,
    // and from the serials, which count up from 0.
    int32_t prototype = -2;
    std::map<int32_t, int32_t> next;
    for (int32_t object : objects) {
        for (const LogEntry& e : log.Of(object, LOG_LINK)) {
            if (e.a == TLP_HOST_PROTOTYPE) {
                if (prototype == -2) prototype = e.b;
                EXPECT_EQ(e.b, prototype) << "object " << object;
            } else {
                next[object] = e.b;
            }
        }
    }
    // The prototype is one of the three, and the chain from it visits the
    // other two and ends.
    ASSERT_NE(std::find(objects.begin(), objects.end(), prototype), objects.end());
    // Follows the next links from the prototype until one is -1 or was not logged. With three
    // clones the chain holds three serials and the last link is -1. The limit of five ends the
    // walk if the links form a ring, and the size check then fails.
    std::vector<int32_t> chain{prototype};
    while (chain.size() < 5 && next.count(chain.back()) && next[chain.back()] != -1) chain.push_back(next[chain.back()]);
    EXPECT_EQ(chain.size(), 3u);
    EXPECT_EQ(next[chain.back()], -1);
}

TEST_F(ModuleLibraryPatch, HostileHostCallsAreRefusedAndReported) {
    LibraryLog log("hostile");
    platform::CapturingMessageSink messages;
    // The library gives a null name, so the type is found under its file's name without the
    // extension.
    maker_.Add("tlp_hostile");
    Start();
    engine_->master().ProcessBlock(64);
    // What went wrong while the engine ran is collected by the audio master, so it is fetched from
    // there until nothing is left, not from the capturing sink.
    std::string text, reported;
    while (engine_->master().TakeMessage(text)) reported += text + "\n";
    engine_->Close();
    const auto answers = log.Entries(LOG_HOST_ANSWER);
    // One entry for each Log line in HostileCalls, for the single object opened. A call added
    // there changes this number.
    ASSERT_EQ(answers.size(), 11u);
    for (const LogEntry& e : answers) EXPECT_EQ(e.b, 0) << "host call " << e.a;
    EXPECT_NE(reported.find("host call 0 names a plug or pointer it may not use"), std::string::npos) << reported;
}

TEST(ModuleLibraryDocument, UnregisteredIdentifierBecomesBuiltInPluginWithMessage) {
    RegistryUse registry_use;
    platform::CapturingMessageSink messages;
    PatchMaker maker;
    auto plugin = std::make_unique<doc::CPlugin>();
    plugin->set_type_id("NoSuch");
    plugin->plugin_id = "NoSuch";
    auto* placed = static_cast<doc::CPlugin*>(doc::AddModule(*maker.patch, std::move(plugin)));
    ASSERT_NE(placed, nullptr);
    placed->AfterLoad();
    EXPECT_EQ(placed->type_id(), "BI113");
    const auto shown = messages.Taken();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Can't load TL Plugin. >NoSuch");
    // Its engine module plays nothing and keeps no library object.
    auto engine = SoundEngine::Start(*maker.top(), *CurrentRegistry(), nullptr, nullptr, {});
    engine->master().ProcessBlock(512);
}

// The tool is run as a program where its tests run: natively (the Windows
// suites under Wine cannot start a Windows program through a shell).
#if defined(__linux__)
std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// Returns the wait status from pclose, not the exit code, so only a comparison with 0 is
// meaningful; -1 means that no pipe could be opened. Output is appended, so a string used for two
// runs holds the text of both.
int RunTool(const std::vector<std::string>& args, std::string* output) {
    std::string command = Quote(TL_TOOL);
    for (const std::string& a : args) command += " " + Quote(a);
    // Joins the error stream to the output, so that the tool's complaints show up in the message
    // of a failed assertion.
    command += " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output->append(buffer, n);
    return pclose(pipe);
}

TEST(ModuleLibraryTool, TextPatchCarryingLibrariesBuildsAndRenders) {
    // The process number keeps runs at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("tl_modlib_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::string text;
    {
        // These registrations serve only to write the text. The tool is a separate process and
        // does not share them, so the library files have to travel inside the document.
        RegistryUse registry_use;
        ModuleRegistry& registry = *CurrentRegistry();
        for (const char* kind : {"voice", "gain"})
            registry.RegisterLibraryFile("", std::string("tlp_") + kind + ".tlp", LibraryPath(kind).string());
        PatchMaker maker;
        doc::CUG* voice = maker.Add("Test Voice");
        doc::CUG* gain = maker.Add("Test Gain");
        maker.FromHost(PatchMaker::Plug(*voice, "MIDI In"));
        PatchMaker::Wire(PatchMaker::Plug(*voice, "Audio Out"), PatchMaker::Plug(*gain, "Signal In"));
        maker.ToHost(PatchMaker::Plug(*gain, "Signal Out"));
        for (const char* kind : {"voice", "gain"}) {
            auto file = std::make_unique<doc::imbedded_file>();
            // Capitals: the extension is matched in any case.
            file->path = std::string("C:\\Libraries\\tlp_") + kind + ".TLP";
            std::ifstream in(LibraryPath(kind), std::ios::binary);
            // Stream buffer iterators copy each byte as it is. Formatted reading would skip the
            // bytes that look like white space and damage the library.
            file->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            maker.document().AddEmbeddedFile(std::move(file));
        }
        std::string error;
        text = doc::DumpPatchText(maker.document(), &error);
        ASSERT_FALSE(text.empty()) << error;
    }
    const fs::path patch = folder / "library_voice.tlpatch";
    std::ofstream(patch) << text;
    std::string output;
    const fs::path built = folder / "library_voice.tldoc";
    ASSERT_EQ(RunTool({"build", patch.string(), "-o", built.string()}, &output), 0) << output;
    const fs::path wav = folder / "library_voice.wav";
    // A4 for half a second: Level 0.5 through Gain 0.5.
    ASSERT_EQ(RunTool({"render", built.string(), "--note", "69@0+0.5", "--seconds", "0.5", "--format", "float", "-o",
                   wav.string()},
                  &output),
              0)
        << output;
    host::AudioBuffer audio;
    std::string error;
    ASSERT_TRUE(host::ReadWav(wav, &audio, &error)) << error;
    const host::AudioFigures figures = host::Analyse(audio.channels, 44100);
    // Note 69 gives 440 * 2^0 Hz. The analysis is told 44100, so the result is only right if the
    // tool rendered at that rate.
    EXPECT_NEAR(figures.strongest_hz, 440.0, 2.0);
    // The gain object starts with a gain of 1.0 and lists "0.5" as its default. A peak of 0.5 *
    // 0.5 = 0.25 therefore also shows that the default reached it; otherwise the peak would be
    // 0.5.
    EXPECT_NEAR(figures.peak, 0.25, 0.01);
    fs::remove_all(folder);
}
#endif

}  // namespace
}  // namespace tl::test
