// Building the engine from a document: order of modules, refused loops,
// containers that only group, spare plugs, and note sources per voice.
#include <gtest/gtest.h>

#include "engine/construction/engine_builder.h"
#include "engine/construction/sound_engine.h"
#include "engine/tl_audio_master.h"
#include "tests/shell/patch_maker.h"

namespace tl::test {
namespace {

// Shared by the tests below. The members are built in the order declared, so registry_ exists
// before the constructor hands *CurrentRegistry() to master_, and master_ exists before builder_
// takes a reference to it. Moving registry_ or master_ further down would break that.
class ConstructionTest : public ::testing::Test {
protected:
    ConstructionTest() : master_(nullptr, *CurrentRegistry()) {
        master_.ChooseBlockSize(64);
        master_.SetSampleRate(44100.f);
    }
    // The engine tree, with the builder kept for look-ups.
    std::unique_ptr<ug_container> Build(const PatchMaker& p) { return builder_.BuildTree(*p.top()); }
    // Looks m up in what the last Build recorded, so Build must come first. The result is null for
    // a module that was left out, as the muted module below shows.
    ug_base* Engine(const doc::CUG* m) { return builder_.EngineModuleOf(m); }

    RegistryUse registry_;
    TlAudioMaster master_;
    EngineBuilder builder_{master_, nullptr};
};

// Both plugs are found by name, so from needs an "Out" and to an "In".
void Chain(doc::CUG* from, doc::CUG* to) { PatchMaker::Wire(PatchMaker::Plug(*from, "Out"), PatchMaker::Plug(*to, "In")); }

TEST_F(ConstructionTest, EachModuleRunsBeforeWhatItFeeds) {
    PatchMaker p;
    doc::CUG* a = p.Add("Float Adder");
    doc::CUG* b = p.Add("Float Adder");
    doc::CUG* c = p.Add("Float Adder");
    doc::CUG* alone = p.Add("Float Adder");
    Chain(a, b);
    Chain(b, c);
    auto root = Build(p);
    // Orders grow from the end of the chain towards its start, by 4 for each step: c feeds nothing
    // and gets 0, b feeds c and gets 4, a feeds b and gets 8. A module with no wires counts as an
    // end, so alone gets 0 too.
    EXPECT_EQ(Engine(c)->sort_order, 0);
    EXPECT_EQ(Engine(b)->sort_order, 4);
    EXPECT_EQ(Engine(a)->sort_order, 8);
    EXPECT_EQ(Engine(alone)->sort_order, 0);
    // Voices list their modules from the lowest order up.
    for (auto& voice : root->voices)
        for (size_t i = 1; i < voice->modules.size(); ++i)
            EXPECT_LE(voice->modules[i - 1]->sort_order, voice->modules[i]->sort_order);
}

TEST_F(ConstructionTest, LoopsAreFeedback) {
    struct Case {
        const char* what;
        int length;  // modules in the loop; 1 feeds itself
    };
    for (const Case& k : {Case{"self", 1}, Case{"pair", 2}, Case{"ring of four", 4}}) {
        PatchMaker p;
        std::vector<doc::CUG*> loop;
        for (int i = 0; i < k.length; ++i) loop.push_back(p.Add("Float Adder"));
        // The upstream module stands outside the loop but leads into it, so the search must also
        // find a loop that it enters from elsewhere.
        doc::CUG* upstream = p.Add("Float Adder");
        Chain(upstream, loop[0]);
        // The modulo closes the ring: with length 4 module 3 feeds module 0, and with length 1
        // module 0 feeds itself.
        for (int i = 0; i < k.length; ++i) Chain(loop[size_t(i)], loop[size_t((i + 1) % k.length)]);
        // A new builder for each case, so that nothing a refused build left in one look-up reaches
        // the next case.
        EngineBuilder builder(master_, nullptr);
        try {
            builder.BuildTree(*p.top());
            ADD_FAILURE() << k.what << ": no feedback found";
        } catch (const TlException& e) {
            EXPECT_EQ(e.code, TlException::kFeedback) << k.what;
            EXPECT_STREQ(e.what(), kFeedbackMessage);
        }
    }
}

TEST_F(ConstructionTest, GroupingContainerIsFlattenedAndItsBorderBridged) {
    // outer source -> [inner container: IO -> adder -> IO] -> outer sink
    PatchMaker p;
    doc::CUG* source = p.Add("Float Adder");
    doc::CUG* sink = p.Add("Float Adder");
    auto* group = static_cast<doc::CContainer*>(p.Add("Container"));
    doc::CUG* group_io = PatchMaker::Add(*group, "IO Mod");
    doc::CUG* inner = PatchMaker::Add(*group, "Float Adder");
    // The wire that leads inwards is made before the one that leads outwards. Below, border plug 0
    // takes the source and border plug 1 feeds the sink, so keep these two wires in step with
    // those indexes.
    PatchMaker::Wire(PatchMaker::Spare(*group_io), PatchMaker::Plug(*inner, "In"));
    PatchMaker::Wire(PatchMaker::Plug(*inner, "Out"), PatchMaker::Spare(*group_io));
    // The group's border plugs are its first two.
    PatchMaker::Wire(PatchMaker::Plug(*source, "Out"), *group->plugs()[0]);
    PatchMaker::Wire(*group->plugs()[1], PatchMaker::Plug(*sink, "In"));

    auto root = Build(p);
    ug_base* e_inner = Engine(inner);
    ASSERT_TRUE(e_inner);
    // Flattened: the inner module runs in the enclosing voice.
    EXPECT_EQ(e_inner->container, Engine(p.patch)->container);
    // The group still has an engine module of its own, and the flattened module keeps it as its
    // patch owner although it runs in the outer container.
    EXPECT_EQ(e_inner->patch_owner, Engine(group));
    // Bridged: the signal goes straight from module to module.
    UPlug* in = e_inner->GetPlug(1);
    // Exactly one link: a second would mean the signal also arrives by way of the border.
    ASSERT_EQ(in->links.size(), 1u);
    EXPECT_EQ(in->links[0]->source->owner, Engine(source));
    UPlug* sink_in = Engine(sink)->GetPlug(1);
    ASSERT_EQ(sink_in->links.size(), 1u);
    EXPECT_EQ(sink_in->links[0]->source->owner, e_inner);
    // The group's own audio plugs must end up without links, or the signal would have two paths.
    // Plugs of other data types are left unchecked.
    for (const auto& plug : Engine(group)->plugs)
        if (plug->datatype == DT_FSAMPLE) {
            EXPECT_TRUE(plug->links.empty());
        }
    // The order follows the bridged wires across the border: source runs before inner, and inner
    // before sink.
    EXPECT_GT(Engine(source)->sort_order, e_inner->sort_order);
    EXPECT_GT(e_inner->sort_order, Engine(sink)->sort_order);
}

TEST_F(ConstructionTest, UnconnectedSparesGetNoEnginePlug) {
    PatchMaker p;
    doc::CUG* a = p.Add("Float Adder");
    p.ToHost(PatchMaker::Plug(*a, "Out"));
    auto root = Build(p);
    // The patch's IO module: one wired plug and an unwired spare.
    ASSERT_EQ(p.io->plugs().size(), 2u);
    // Plug counts differ on purpose: two plugs in the document, one in the engine. The look-up
    // answers null for the spare, so callers have to expect that.
    EXPECT_EQ(Engine(p.io)->PlugCount(), 1);
    EXPECT_NE(builder_.EnginePlugOf(p.io->plugs()[0].get()), nullptr);
    EXPECT_EQ(builder_.EnginePlugOf(p.io->plugs()[1].get()), nullptr);
}

TEST_F(ConstructionTest, MutedModulesAreLeftOutWithTheirWires) {
    PatchMaker p;
    doc::CUG* a = p.Add("Float Adder");
    doc::CUG* muted = p.Add("Float Adder");
    doc::CUG* c = p.Add("Float Adder");
    Chain(a, muted);
    Chain(muted, c);
    // The module is muted after its wires are made, so the document still holds both of them when
    // the tree is built.
    muted->set_muted(true);
    auto root = Build(p);
    EXPECT_EQ(Engine(muted), nullptr);
    EXPECT_TRUE(Engine(c)->GetPlug(1)->links.empty());
    // With the muted module gone, a feeds nothing and drops back to order 0. Had the wires been
    // kept, it would stand at 8 as in the chain of three above.
    EXPECT_EQ(Engine(a)->sort_order, 0);
}

TEST_F(ConstructionTest, ASecondNoteSourceInOneVoiceRefusesTheStart) {
    // Two sources in one voice; nothing else matters for the refusal.
    ug_container container;
    // The container is made by hand, without a document or BuildTree, so its master has to be set
    // here.
    container.master = &master_;
    // The class itself says nothing about notes. What counts as a note source is the last argument
    // of AddModule, which is why the same class can also serve as the ordinary module.
    class NoteSource : public ug_base {
    public:
        std::unique_ptr<ug_base> CreateInstance() const override { return std::make_unique<NoteSource>(); }
        std::string_view ClassName() const override { return "note source"; }
    };
    EngineBuilder::AddModule(container, std::make_unique<NoteSource>(), true);
    EngineBuilder::AddModule(container, std::make_unique<NoteSource>(), false);  // an ordinary module
    try {
        EngineBuilder::AddModule(container, std::make_unique<NoteSource>(), true);
        ADD_FAILURE() << "a second note source was accepted";
    } catch (const TlException& e) {
        EXPECT_EQ(e.code, kTlSeveralNoteSources);
        EXPECT_STREQ(e.what(), kSeveralNoteSourcesMessage);
    }
    // The refused module was not added: the first source and the ordinary module are what remains.
    EXPECT_EQ(container.voices[0]->modules.size(), 2u);
}

TEST_F(ConstructionTest, AStartedEngineRunsAndATypeWithoutEngineModuleIsNamed) {
    PatchMaker p;
    p.ToHost(PatchMaker::Plug(*p.Add("Float Adder"), "Out"));
    auto engine = SoundEngine::Start(*p.top(), *CurrentRegistry(), nullptr, nullptr, {256, 48000.f});
    EXPECT_TRUE(engine->master().running());
    EXPECT_EQ(engine->master().block_size(), TlAudioMaster::BlockSizeFor(256));
    engine->master().ProcessBlock(256);
    // The first engine is gone before the second start, so the two do not exist side by side.
    engine.reset();

    // A module type whose engine class is not built yet stops the start.
    const ModuleRegistry& registry = *CurrentRegistry();
    const Module_Info* unbuilt = nullptr;
    // Takes the first type that should have an engine class and has none. Entries may be null, and
    // panel-only types and containers are passed over because they are not expected to have one.
    for (int32_t id = 0; id < registry.size() && !unbuilt; ++id) {
        const Module_Info* type = registry.Entry(id);
        if (type && !type->IsPanelOnly() && !type->HasEngineClass() && !(type->flags & MI_CONTAINER)) unbuilt = type;
    }
    // Once every type has an engine class there is nothing left to refuse, so the second half is
    // skipped instead of failing.
    if (!unbuilt) GTEST_SKIP() << "every module type is built";
    PatchMaker q;
    doc::AddModule(*q.patch, doc::CreateModuleOfType(*unbuilt));
    try {
        SoundEngine::Start(*q.top(), registry, nullptr, nullptr, {256, 48000.f});
        ADD_FAILURE() << unbuilt->name << " was built";
    } catch (const std::runtime_error& e) {
        // The text is searched for the type's name and not compared as a whole, so the rest of the
        // wording may change.
        EXPECT_NE(std::string(e.what()).find(unbuilt->GetName()), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tl::test
