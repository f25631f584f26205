// The effect base classes as a host drives them: only through the record.
#include <gtest/gtest.h>

#include <cstring>

#include "vst/audio_effect.h"

namespace vstkit {
namespace {

// Counts the Probe objects alive, so the test can tell that closing the effect really destroyed
// it: 1 just before effClose, 0 after.
int g_live = 0;
std::vector<std::pair<int32_t, float>> g_automated;

// Answers the version query with 2400, keeps each automation report as an {index, value} pair in
// g_automated, and returns 0 for the other opcodes.
intptr_t TL_VST_CALL Host(vst2::AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float opt) {
    if (opcode == vst2::audioMasterVersion) return 2400;
    if (opcode == vst2::audioMasterAutomate) g_automated.push_back({index, opt});
    return 0;
}

class Probe final : public AudioEffectX {
public:
    Probe() : AudioEffectX(&Host, 4, 2) {
        ++g_live;
        isSynth(true);
        canProcessReplacing(true);
        setNumInputs(0);
        setNumOutputs(2);
        setUniqueID(vst2::FourCC('T', 'l', 'P', 'r'));
    }
    ~Probe() override { --g_live; }
    void setParameter(int32_t index, float value) override { params[index] = value; }
    float getParameter(int32_t index) override { return params[index]; }
    // Never touches the inputs, so the test may pass a null input array. Both outputs get the
    // constant 0.25.
    void processReplacing(float**, float** out, int32_t frames) override {
        for (int32_t i = 0; i < frames; ++i) out[0][i] = out[1][i] = 0.25f;
    }
    void resume() override { resumed = true; }
    void suspend() override { resumed = false; }
    bool getEffectName(char* name) override {
        std::strcpy(name, "Probe");
        return true;
    }
    // Says yes to exactly one string and -1 to everything else; the sendVstMidiEvent query below
    // relies on that -1.
    int32_t canDo(char* text) override { return std::strcmp(text, "receiveVstMidiEvent") == 0 ? 1 : -1; }
    int32_t processEvents(vst2::VstEvents* ev) override {
        events += ev->numEvents;
        return 1;
    }
    // Makes a parameter change from the effect's own side, which must reach Host as {1, 0.75}.
    void Touch() { setParameterAutomated(1, 0.75f); }
    float params[2] = {0, 0};
    bool resumed = false;
    int events = 0;
};

TEST(AudioEffectKit, HostSeesTheRecordAndTheDispatcher) {
    auto* probe = new Probe();
    vst2::AEffect* fx = probe->getAeffect();
    EXPECT_EQ(fx->magic, vst2::kEffectMagic);
    EXPECT_EQ(fx->object, probe);
    EXPECT_EQ(fx->numPrograms, 4);
    EXPECT_EQ(fx->numParams, 2);
    EXPECT_EQ(fx->flags, vst2::effFlagsIsSynth | vst2::effFlagsCanReplacing);
    // The four characters packed with the first in the highest byte: T is 0x54, l is 0x6C, P is
    // 0x50, r is 0x72.
    EXPECT_EQ(fx->uniqueID, 0x546C5072);

    char name[64] = {};
    EXPECT_EQ(fx->dispatcher(fx, vst2::effGetEffectName, 0, 0, name, 0), 1);
    EXPECT_STREQ(name, "Probe");
    EXPECT_EQ(fx->dispatcher(fx, vst2::effGetPlugCategory, 0, 0, nullptr, 0), vst2::kPlugCategSynth);
    EXPECT_EQ(fx->dispatcher(fx, vst2::effCanDo, 0, 0, const_cast<char*>("sendVstMidiEvent"), 0), -1);
    EXPECT_EQ(fx->dispatcher(fx, vst2::effEditOpen, 0, 0, nullptr, 0), 0);  // no editor

    fx->dispatcher(fx, vst2::effMainsChanged, 0, 1, nullptr, 0);
    EXPECT_TRUE(probe->resumed);
    fx->setParameter(fx, 0, 0.5f);
    EXPECT_EQ(fx->getParameter(fx, 0), 0.5f);
    probe->Touch();
    // Exactly one report: the change made through fx->setParameter above came from the host and
    // must not be echoed back as automation.
    ASSERT_EQ(g_automated.size(), 1u);
    EXPECT_EQ(g_automated[0], (std::pair<int32_t, float>{1, 0.75f}));

    vst2::VstEvents events{};
    events.numEvents = 0;
    // The list is empty, so the 1 can only be the return value of processEvents passed through the
    // dispatcher.
    EXPECT_EQ(fx->dispatcher(fx, vst2::effProcessEvents, 0, 0, &events, 0), 1);

    float l[8], r[8];
    float* outs[2] = {l, r};
    fx->processReplacing(fx, nullptr, outs, 8);
    EXPECT_EQ(r[7], 0.25f);

    EXPECT_EQ(g_live, 1);
    // From here on probe and fx both dangle; only the global counter may still be read.
    fx->dispatcher(fx, vst2::effClose, 0, 0, nullptr, 0);  // the effect deletes itself
    EXPECT_EQ(g_live, 0);
}

}  // namespace
}  // namespace vstkit
