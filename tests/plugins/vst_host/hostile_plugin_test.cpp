// Plug-ins that answer badly, and libraries a patch does not carry: a clear
// message or a bounded answer, never a read or write outside what we own.
#include <gtest/gtest.h>

#include <cstdlib>

#include "plugins/vst_host/vst_wrapper_list.h"
#include "tests/plugins/vst_host/vst_host_rig.h"

namespace tl::test {
namespace {

struct DamagedRecord {
    const char* mode;
    const char* message;
};

TEST(VstHostHostile, DamagedEffectRecordsAreRefusedWithAMessage) {
    const DamagedRecord cases[] = {
        {"bad-counts", "Can't open VST Plugin. (bad number of audio pins)."},
        {"huge-params", "Can't open VST Plugin. (bad number of parameters)."},
        {"no-magic", "Can't open VST Plugin. (not a vst plugin)."},
        {"null-dispatcher", "Can't open VST Plugin. (no dispatcher)."},
    };
    const int32_t listed_before = vst_host::VST_Wrapper_List::Count();
    for (const DamagedRecord& c : cases) {
        SCOPED_TRACE(c.mode);
        SetTestPluginMode(c.mode);
        HostedPatch h(TestPlugin("Hostile"));
        SetTestPluginMode("");
        EXPECT_FALSE(h.loaded);
        EXPECT_EQ(h.error.rfind(c.message, 0), 0u) << h.error;
        EXPECT_NE(h.error.find("VstHostHostile"), std::string::npos) << h.error;
        EXPECT_EQ(h.vst->hosted, nullptr);
        EXPECT_EQ(vst_host::VST_Wrapper_List::Count(), listed_before);
        // The module without a plug-in plays silence.
        h.WireHost(1);
        h.Start();
        h.Render(1024);
        EXPECT_EQ(*std::max_element(h.out[0].begin(), h.out[0].end()), 0.f);
    }
}

TEST(VstHostHostile, UnterminatedTextsWildNumbersAndBadEventListsStayBounded) {
    HostedPatch h(TestPlugin("Hostile"));
    ASSERT_TRUE(h.loaded) << h.error;
    auto params = h.vst->hosted->Parameters();
    ASSERT_EQ(params.size(), 5u);
    EXPECT_EQ(params[0]->name(), std::string(20, 'Z'));  // cut at 20 characters
    EXPECT_EQ(params[4]->ValueText(), std::string(255, 'Z'));
    EXPECT_EQ(h.app()->wrapper().GetChunk().size(), 0u);  // a negative size
    // The program it claims (7) does not exist: the name falls back, the
    // stored form keeps the claim and reading clamps it.
    EXPECT_EQ(params[3]->ValueText(), "7");
    const std::vector<uint8_t> bytes = h.p.Bytes();
    doc::CTonelatheDocVST read;
    EXPECT_TRUE(read.ReadDocument(bytes)) << read.error();

    h.WireHost(1, {}, true);
    h.host_input.assign(2048, 0.5f);
    h.Midi(300, NoteOnMsg(60, 100));
    h.Start();
    h.Render(2048);
    // Its own echo arrives; the null entries, foreign records, counts past
    // the list and automation of parameters it does not have are ignored.
    ASSERT_EQ(h.echoed.size(), 1u);
    EXPECT_EQ(h.echoed[0].data, NoteOnMsg(60, 100));
    h.app()->Idle();
}

TEST(VstHostLibraries, OnlyLibrariesThePatchEmbedsAreLoadedByTheirBareName) {
    HostedPatch h({});
    std::string error;
    // A folder in the stored name is dropped: the plug-in's own copy on this
    // machine is not used.
    EXPECT_FALSE(vst_host::VST_HostApp::Insert(*h.vst, TestPlugin("Gain").string(), &error));
    EXPECT_EQ(h.vst->library, TestPlugin("Gain").filename().string());
    EXPECT_NE(error.find("does not embed \"" + TestPlugin("Gain").filename().string() + "\""), std::string::npos)
        << error;
    h.Embed(TestPlugin("Gain"));
    EXPECT_TRUE(vst_host::VST_HostApp::Insert(*h.vst, "C:\\Plugins\\" + TestPlugin("Gain").filename().string(), &error))
        << error;
    EXPECT_EQ(h.app()->wrapper().path().parent_path().filename().string().rfind("tl-vsthost-", 0), 0u);
}

}  // namespace
}  // namespace tl::test
