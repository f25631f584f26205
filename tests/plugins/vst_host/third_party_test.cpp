// Plug-ins nobody here wrote (Debian's dpf-plugins-vst) run through the "VST
// Plugin" module of a patch that embeds them, and sound as they do when a
// host drives them directly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/plugins/vst_host/vst_host_rig.h"
#include "tests/support/signal_analysis.h"
#include "vst/vst2_host.h"

namespace tl::test {
namespace {

#if defined(__linux__)

const std::filesystem::path kKars = "/usr/lib/vst/Kars-vst.so";
const std::filesystem::path kMVerb = "/usr/lib/vst/MVerb-vst.so";

// The plug-in driven directly, as `tonelathe render --plugin` does: MIDI at
// its sample, every block through processReplacing.
std::vector<float> RenderDirectly(const std::filesystem::path& library, const std::vector<float>& input,
                                  size_t frames, int32_t block, SampleTime note_at, uint32_t note) {
    std::string error;
    auto plugin = vsthost::HostedPlugin::Load(library, &error);
    EXPECT_NE(plugin, nullptr) << error;
    if (!plugin) return {};
    vst2::AEffect* fx = plugin->effect();
    // The module reads every program's name when it loads a plug-in, which
    // leaves plug-ins without indexed names on their first program.
    if (fx->numPrograms > 0) plugin->Dispatch(vst2::effSetProgram, 0, 0);
    // The module, set up as a newly inserted one, probed the replacing call
    // with 8 silent samples; plug-ins that smooth their parameters carry
    // that on.
    {
        std::vector<float> zeros(8 * size_t(fx->numInputs + fx->numOutputs) + 8, 0.f);
        std::vector<float*> ins, outs;
        for (int32_t i = 0; i < fx->numInputs; ++i) ins.push_back(zeros.data() + 8 * i);
        for (int32_t i = 0; i < fx->numOutputs; ++i) outs.push_back(zeros.data() + 8 * (fx->numInputs + i));
        for (int pass = 0; pass < 2; ++pass) {
            plugin->Dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 44100.f);
            plugin->Dispatch(vst2::effSetBlockSize, 0, 8);
            if (pass == 0) plugin->Dispatch(vst2::effMainsChanged, 0, 1);
        }
        plugin->Process(ins.data(), outs.data(), 8, true);
        plugin->Dispatch(vst2::effMainsChanged, 0, 0);
    }
    plugin->Dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 44100.f);
    plugin->Dispatch(vst2::effSetBlockSize, 0, block);
    plugin->Dispatch(vst2::effMainsChanged, 0, 1);
    std::vector<std::vector<float>> ins(size_t(fx->numInputs), std::vector<float>(size_t(block)));
    std::vector<std::vector<float>> outs(size_t(fx->numOutputs), std::vector<float>(size_t(block)));
    std::vector<float*> in_ptrs, out_ptrs;
    for (auto& b : ins) in_ptrs.push_back(b.data());
    for (auto& b : outs) out_ptrs.push_back(b.data());
    std::vector<float> out;
    for (size_t start = 0; start < frames; start += size_t(block)) {
        for (auto& b : ins)
            for (int32_t i = 0; i < block; ++i) b[size_t(i)] = start + size_t(i) < input.size() ? input[start + size_t(i)] : 0.f;
        vsthost::MidiEventList events;
        if (note != 0 && note_at >= start && note_at < start + size_t(block))
            events.Add(int32_t(note_at - start), uint8_t(note & 0xFF), uint8_t(note >> 8 & 0x7F), uint8_t(note >> 16 & 0x7F));
        if (!events.empty()) plugin->Dispatch(vst2::effProcessEvents, 0, 0, events.get());
        plugin->Process(in_ptrs.data(), out_ptrs.data(), block, true);
        out.insert(out.end(), outs[0].begin(), outs[0].end());
    }
    plugin->Dispatch(vst2::effMainsChanged, 0, 0);
    return out;
}

size_t FirstDifference(const std::vector<float>& a, const std::vector<float>& b, size_t shift, size_t n,
                       double* worst) {
    *worst = 0;
    size_t first = n;
    for (size_t i = 0; i < n; ++i) {
        const double d = std::abs(double(a[i + shift]) - double(b[i]));
        if (d > *worst) *worst = d;
        if (d > 1e-6 && first == n) first = i;
    }
    return first;
}

class ThirdParty : public ::testing::TestWithParam<bool> {};

TEST_P(ThirdParty, KarsPlaysANoteInTuneAsItDoesDirectly) {
    ASSERT_TRUE(std::filesystem::exists(kKars)) << "install dpf-plugins-vst";
    const bool staged = GetParam();
    HostedPatch h(kKars);
    ASSERT_TRUE(h.loaded) << h.error;
    EXPECT_EQ(h.vst->title(), "Kars");
    // Kars plucks noise from the C library's generator: both renders start
    // from the same seed.
    std::srand(1);
    if (staged) h.Plug("Data Alignment Fix").set_value("1");
    h.WireHost(1);
    h.Midi(1000, NoteOnMsg(69, 100));
    h.Start();
    h.Render(44100);
    const std::vector<float>& out = h.out[0];
    double level = 0;
    const double pitch = AutocorrelationPitch(out, 4000, 20000);
    PeakNear(out, 4000, 20000, 440.0, &level);
    EXPECT_GT(level, 0.002);
    // Nothing before the note (plus the staging delay).
    const size_t onset = size_t(std::find_if(out.begin(), out.end(), [](float s) { return std::abs(s) > 1e-4f; }) -
                                out.begin());
    EXPECT_EQ(onset >= 1000 + (staged ? 32u : 0u) && onset < 1100 + (staged ? 32u : 0u), true) << onset;

    const double tuned = pitch;
    std::srand(1);
    const std::vector<float> direct = RenderDirectly(kKars, {}, 44100, 512, 1000, NoteOnMsg(69, 100));
    double worst = 0;
    const size_t shift = staged ? 32 : 0;
    EXPECT_EQ(FirstDifference(out, direct, shift, 44100 - 512, &worst), 44100 - 512) << "worst " << worst;
    // Kars tunes its string to a whole number of samples: A4 comes out at
    // the same pitch as when a host plays it directly, within its own
    // rounding of 440 Hz.
    EXPECT_NEAR(1200.0 * std::log2(tuned / AutocorrelationPitch(direct, 4000 - shift, 20000 - shift)), 0.0, 0.5);
    EXPECT_NEAR(1200.0 * std::log2(tuned / 440.0), 0.0, 35.0) << tuned << " Hz";
    RecordProperty("kars_a4_hz", std::to_string(tuned));
}

TEST_P(ThirdParty, AReverbProcessesOurOscillatorAsItDoesDirectly) {
    ASSERT_TRUE(std::filesystem::exists(kMVerb)) << "install dpf-plugins-vst";
    const bool staged = GetParam();
    HostedPatch h(kMVerb);
    ASSERT_TRUE(h.loaded) << h.error;
    ASSERT_EQ(h.CountPlugs("Signal in"), 2);
    doc::CUG* osc = h.p.Add("Oscillator");
    PatchMaker::Plug(*osc, "Waveform").set_value("0");  // sine
    PatchMaker::Plug(*osc, "Pitch").set_value("5");     // 440 Hz
    PatchMaker::Wire(PatchMaker::Plug(*osc, "Audio Out"), h.Plug("Signal in", 0));
    PatchMaker::Wire(PatchMaker::Plug(*osc, "Audio Out"), h.Plug("Signal in", 1));
    if (staged) h.Plug("Data Alignment Fix").set_value("1");
    // Channel 0: the reverb; channel 1: the oscillator itself.
    h.WireHost(1, {&PatchMaker::Plug(*osc, "Audio Out")});
    h.Start();
    h.Render(44100);
    const std::vector<float>& wet = h.out[0];
    const std::vector<float>& dry = h.out[1];
    double level = 0;
    EXPECT_NEAR(PeakNear(wet, 8000, 40000, 440.0, &level), 440.0, 0.2);
    EXPECT_GT(level, 0.01);

    const std::vector<float> direct = RenderDirectly(kMVerb, dry, 44100, 512, 0, 0);
    double worst = 0;
    const size_t shift = staged ? 32 : 0;
    EXPECT_EQ(FirstDifference(wet, direct, shift, 44100 - 512, &worst), 44100 - 512) << "worst " << worst;
}

INSTANTIATE_TEST_SUITE_P(Routines, ThirdParty, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Staged" : "Direct"; });

TEST(ThirdPartyParameters, KarsListsItsParametersAndTakesNewValues) {
    HostedPatch h(kKars);
    ASSERT_TRUE(h.loaded) << h.error;
    std::vector<doc::generic_parameter*> params = h.vst->hosted->Parameters();
    ASSERT_GE(params.size(), 3u);
    EXPECT_EQ(params[params.size() - 2]->name(), "Program");
    EXPECT_EQ(params.back()->name(), "Program Name");
    std::vector<std::string> names;
    for (size_t i = 0; i + 2 < params.size(); ++i) names.push_back(params[i]->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Sustain", "Release", "Volume"}));
    doc::generic_parameter* volume = params[2];
    EXPECT_NEAR(volume->GetNormalised(), 0.75, 1e-6);
    volume->SetFromText("0.25");
    EXPECT_NEAR(volume->GetNormalised(), 0.25, 1e-6);
    EXPECT_EQ(volume->ValueText(), "0.250000");
    EXPECT_FALSE(volume->DisplayText().empty());
    EXPECT_EQ(params[params.size() - 2]->ValueText(), "0");
    EXPECT_EQ(params.back()->ValueText(), "Default");
}

#endif

}  // namespace
}  // namespace tl::test
