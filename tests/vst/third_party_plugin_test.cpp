// Our ABI header against plug-ins built by others: load a Linux VST 2 synth
// from the distribution, open it, play a note and render.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "vst/vst2_host.h"

namespace tl::vsthost {
namespace {

#if defined(__linux__)

// The environment variable wins over the packaged path, so another synth can be tried without
// rebuilding. The test still expects the name Kars and the traits checked below.
std::filesystem::path ThirdPartySynth() {
    if (const char* env = std::getenv("TL_THIRD_PARTY_SYNTH")) return env;
    return "/usr/lib/vst/Kars-vst.so";  // from the dpf-plugins-vst package
}

TEST(ThirdPartyPlugin, OpensAnswersAndRendersANote) {
    auto path = ThirdPartySynth();
    // A missing library fails the test instead of skipping it, so an incomplete setup cannot pass
    // unnoticed.
    ASSERT_TRUE(std::filesystem::exists(path)) << path << " is missing; install dpf-plugins-vst";
    std::string error;
    auto plugin = HostedPlugin::Load(path, &error);
    ASSERT_NE(plugin, nullptr) << error;
    vst2::AEffect* fx = plugin->effect();
    EXPECT_EQ(fx->magic, vst2::kEffectMagic);
    EXPECT_EQ(fx->numInputs, 0);
    ASSERT_GE(fx->numOutputs, 1);  // Kars is a mono synth
    // The upper bound protects the render loop: outs holds just two pointers, and a plug-in with a
    // third output would read past them.
    ASSERT_LE(fx->numOutputs, 2);
    EXPECT_TRUE(fx->flags & vst2::effFlagsIsSynth);
    EXPECT_TRUE(fx->flags & vst2::effFlagsCanReplacing);
    EXPECT_NE(fx->uniqueID, 0);

    EXPECT_EQ(plugin->DispatchText(vst2::effGetEffectName, 0, vst2::kVstMaxEffectNameLen), "Kars");
    EXPECT_FALSE(plugin->DispatchText(vst2::effGetVendorString, 0, vst2::kVstMaxVendorStrLen).empty());
    EXPECT_EQ(plugin->Dispatch(vst2::effGetPlugCategory), vst2::kPlugCategSynth);
    EXPECT_EQ(plugin->Dispatch(vst2::effCanDo, 0, 0, const_cast<char*>("receiveVstMidiEvent")), 1);
    EXPECT_GE(plugin->Dispatch(vst2::effGetVstVersion), 2400);

    // Parameter texts come back through the dispatcher's pointer argument.
    if (fx->numParams > 0) {
        EXPECT_FALSE(plugin->DispatchText(vst2::effGetParamName, 0, 64).empty());
        float v = fx->getParameter(fx, 0);
        EXPECT_GE(v, 0.f);
        EXPECT_LE(v, 1.f);
    }

    const int32_t frames = 512;
    // Rate and block size go in while the plug-in is still suspended; effMainsChanged with value 1
    // then starts it with both known.
    plugin->Dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 48000.f);
    plugin->Dispatch(vst2::effSetBlockSize, 0, frames);
    plugin->Dispatch(vst2::effMainsChanged, 0, 1);

    MidiEventList events;
    // A note-on for key 57 at velocity 110, placed 100 frames into the block that follows.
    events.Add(100, 0x90, 57, 110);
    EXPECT_EQ(events.get()->numEvents, 1);
    // Sent once, before block 0, so the delta of 100 counts from the very first rendered frame.
    // The list stays in scope for the whole rendering.
    plugin->Dispatch(vst2::effProcessEvents, 0, 0, events.get());

    std::vector<float> left(frames, 0.f), right(frames, 0.f);
    float* outs[2] = {left.data(), right.data()};  // an unused second pin stays silent
    // Frames 0 to 99 of block 0 add to energy_before_note, the remaining 3996 of the 8 * 512 =
    // 4096 frames to energy. Sound in the first sum would mean the delta frame was ignored.
    double energy_before_note = 0, energy = 0;
    for (int block = 0; block < 8; ++block) {
        fx->processReplacing(fx, nullptr, outs, frames);
        for (int i = 0; i < frames; ++i) {
            ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i]));
            double e = double(left[i]) * left[i] + double(right[i]) * right[i];
            (block == 0 && i < 100 ? energy_before_note : energy) += e;
        }
    }
    EXPECT_EQ(energy_before_note, 0.0);  // the note starts at its delta frame
    EXPECT_GT(energy, 1e-3);
    plugin->Dispatch(vst2::effMainsChanged, 0, 0);
}

#endif

// Stands outside the Linux guard because it needs no plug-in, only the event list itself.
TEST(VstAbi, EventListHoldsAnyNumberOfEvents) {
    MidiEventList events;
    for (int i = 0; i < 5; ++i) events.Add(i, 0x90, uint8_t(60 + i), 100);
    vst2::VstEvents* list = events.get();
    ASSERT_EQ(list->numEvents, 5);
    // Slots are read through a plain pointer, so the declared length of the events member plays no
    // part in reaching slot 4.
    vst2::VstEvent** slots = list->events;
    auto* last = reinterpret_cast<vst2::VstMidiEvent*>(slots[4]);
    EXPECT_EQ(last->type, vst2::kVstMidiType);
    EXPECT_EQ(last->byteSize, int32_t(sizeof(vst2::VstMidiEvent)));
    EXPECT_EQ(last->deltaFrames, 4);
    // The fifth event was added with i = 4, hence key 60 + 4 = 64 and delta 4.
    EXPECT_EQ(uint8_t(last->midiData[1]), 64);
}

}  // namespace
}  // namespace tl::vsthost
