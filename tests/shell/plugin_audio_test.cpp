// Audio through the built plug-in: a tone at a known pitch and level, a
// pass-through effect in both process modes, silence instead of a missing
// engine, and untouched buffers before resume.
#include <cmath>
#include <cstring>
#include <random>

#include "tests/shell/shell_fixture.h"
#include "tools/host/audio_analysis.h"

namespace tl::test {
namespace {

// Being listed in the registry is not enough: the type must also have an engine class, or there
// would be nothing to make the tone. The registry must already be in use.
bool OscillatorBuilt() {
    const ModuleRegistry* registry = CurrentRegistry();
    const Module_Info* type = registry->Entry(registry->FindIdByName("Oscillator"));
    return type && type->HasEngineClass();
}

// A pitch of 5 volts is the 440 Hz that the sine test expects. With no wire from the host, the
// plug-in has no inputs.
PatchMaker SinePatch() {
    PatchMaker p;
    doc::CUG* osc = p.Add("Oscillator");
    PatchMaker::Plug(*osc, "Pitch").set_value("5");
    PatchMaker::Plug(*osc, "Waveform").set_value("0");  // sine
    p.ToHost(PatchMaker::Plug(*osc, "Audio Out"));
    return p;
}

// Host input to host output through one summing module.
PatchMaker PassThroughPatch(int channels) {
    // Each round wires one input and one output, in channel order, so host input c comes out at
    // output c.
    PatchMaker p;
    for (int c = 0; c < channels; ++c) {
        doc::CUG* sum = p.Add("Float Adder");
        p.FromHost(PatchMaker::Plug(*sum, "In"));
        p.ToHost(PatchMaker::Plug(*sum, "Out"));
    }
    return p;
}

host::AudioBuffer Noise(int channels, size_t frames) {
    // The fixed seed gives the same noise on every run. The channels are filled one after the
    // other from one generator, so they differ and swapped channels would be noticed.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1.f, 1.f);
    host::AudioBuffer audio;
    audio.channels.assign(size_t(channels), std::vector<float>(frames));
    for (auto& channel : audio.channels)
        for (float& s : channel) s = value(random);
    return audio;
}

TEST_F(ShellTest, SineAtFiveVoltsIs440HzAtHalfScale) {
    ASSERT_TRUE(OscillatorBuilt()) << "the \"Oscillator\" module is not built";
    auto plugin = Load(SinePatch(), "Sine");
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->effect()->numInputs, 0);
    ASSERT_EQ(plugin->effect()->numOutputs, 1);
    host::RenderOptions options;
    options.seconds = 1.0;
    host::RenderResult result = Render(*plugin, options, "sine");
    host::AudioFigures figures = host::Analyse(result.audio.channels, options.sample_rate);
    EXPECT_NEAR(figures.strongest_hz, 440.0, 0.5);
    // 1.0 is 10 V: the oscillator swings +-5 V.
    EXPECT_NEAR(figures.peak, 0.5, 0.01);
    // A sine's RMS is its peak divided by the square root of 2, here about 0.354; another waveform
    // with the same peak would miss it.
    EXPECT_NEAR(figures.rms, 0.5 / std::sqrt(2.0), 0.005);
    EXPECT_TRUE(plugin->messages.empty());
}

TEST_F(ShellTest, PassThroughIsExactWhenReplacingAndAddsWhenAccumulating) {
    auto plugin = Load(PassThroughPatch(2), "Thru");
    ASSERT_TRUE(plugin);
    vst2::AEffect* fx = plugin->effect();
    ASSERT_EQ(fx->numInputs, 2);
    ASSERT_EQ(fx->numOutputs, 2);

    // Block sizes that do and do not divide the engine's own block.
    const host::AudioBuffer input = Noise(2, 44100 / 4);
    // The 11025 frames make 21 blocks of 512 with 273 left over, exactly 25 blocks of 441, or
    // 11025 single frames. One instance plays all three, so a render must not be coloured by the
    // one before.
    for (int32_t block : {512, 441, 1}) {
        host::RenderOptions options;
        options.seconds = 0.25;
        options.block_size = block;
        options.input = &input;
        host::RenderResult result = Render(*plugin, options, "thru-" + std::to_string(block));
        ASSERT_EQ(result.audio.channels.size(), 2u);
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(std::memcmp(result.audio.channels[size_t(c)].data(), input.channels[size_t(c)].data(),
                                  input.frames() * sizeof(float)),
                      0)
                << "channel " << c << ", block " << block;
    }

    // Accumulating, then replacing again: the choice is made per call.
    plugin->Dispatch(vst2::effSetBlockSize, 0, 64);
    plugin->Dispatch(vst2::effMainsChanged, 0, 1);
    std::vector<float> in(64), out(64);
    // Multiples of 1/64 are exact in a float, and so are their sums with 1, which lets the checks
    // below ask for equality without a tolerance.
    for (int i = 0; i < 64; ++i) in[size_t(i)] = float(i) / 64.f;
    float* ins[2] = {in.data(), in.data()};
    std::vector<float> out2(64);
    float* outs[2] = {out.data(), out2.data()};
    std::fill(out.begin(), out.end(), 1.f);
    fx->process(fx, ins, outs, 64);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(out[size_t(i)], 1.f + in[size_t(i)]) << i;
    // Filled with ones again, so that a call that still added would give 1 + in instead of in.
    std::fill(out.begin(), out.end(), 1.f);
    fx->processReplacing(fx, ins, outs, 64);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(out[size_t(i)], in[size_t(i)]) << i;
    plugin->Dispatch(vst2::effMainsChanged, 0, 0);
}

TEST_F(ShellTest, ProcessBeforeResumeLeavesTheBuffersAlone) {
    auto plugin = Load(PassThroughPatch(1), "Early");
    ASSERT_TRUE(plugin);
    vst2::AEffect* fx = plugin->effect();
    // The 7 differs from the input, from silence and from the sum 7.25, so copying, clearing and
    // adding would all show.
    std::vector<float> in(128, 0.25f), out(128, 7.f);
    float* ins[1] = {in.data()};
    float* outs[1] = {out.data()};
    fx->processReplacing(fx, ins, outs, 128);
    fx->process(fx, ins, outs, 128);
    for (float s : out) ASSERT_EQ(s, 7.f);
    // After a suspend, too.
    plugin->Dispatch(vst2::effMainsChanged, 0, 1);
    plugin->Dispatch(vst2::effMainsChanged, 0, 0);
    fx->processReplacing(fx, ins, outs, 128);
    for (float s : out) ASSERT_EQ(s, 7.f);
}

TEST_F(ShellTest, FeedbackIsRefusedWithItsMessageAndTheOutputsAreCleared) {
    PatchMaker p;
    doc::CUG* a = p.Add("Float Adder");
    doc::CUG* b = p.Add("Float Adder");
    PatchMaker::Wire(PatchMaker::Plug(*a, "Out"), PatchMaker::Plug(*b, "In"));
    // This second wire closes the loop between the two adders.
    PatchMaker::Wire(PatchMaker::Plug(*b, "Out"), PatchMaker::Plug(*a, "In"));
    p.ToHost(PatchMaker::Plug(*b, "Out"));
    auto plugin = Load(p, "Loop");
    ASSERT_TRUE(plugin);  // the document itself is fine
    vst2::AEffect* fx = plugin->effect();
    plugin->Dispatch(vst2::effMainsChanged, 0, 1);
    // The refusal comes at resume, not at load.
    ASSERT_EQ(plugin->messages.size(), 1u);
    EXPECT_EQ(plugin->messages[0],
              "This patch contains a FEEDBACK path, (not supported at present).\n Please remove them before "
              "continuing.\n(They are highlighed in red)");
    // Starts at 3 so that clearing can be seen. Unlike the buffers before a resume, which are left
    // alone, these must be zeroed. The patch has no inputs, so null is passed for them.
    std::vector<float> out(256, 3.f);
    float* outs[1] = {out.data()};
    fx->processReplacing(fx, nullptr, outs, 256);
    for (float s : out) ASSERT_EQ(s, 0.f);
    // A later resume tries again (and is refused again).
    plugin->Dispatch(vst2::effMainsChanged, 0, 0);
    plugin->Dispatch(vst2::effMainsChanged, 0, 1);
    EXPECT_EQ(plugin->messages.size(), 2u);
}

TEST_F(ShellTest, SampleRateChangeWhileResumedRebuildsAtTheNewRate) {
    ASSERT_TRUE(OscillatorBuilt()) << "the \"Oscillator\" module is not built";
    auto plugin = Load(SinePatch(), "Rate");
    ASSERT_TRUE(plugin);
    vst2::AEffect* fx = plugin->effect();
    plugin->Dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 44100.f);
    plugin->Dispatch(vst2::effSetBlockSize, 0, 512);
    plugin->Dispatch(vst2::effMainsChanged, 0, 1);
    // The rate halves without a suspend first. The plug-in has to rebuild by itself while it is
    // running.
    plugin->Dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 22050.f);
    std::vector<float> out(22050);
    float* outs[1] = {nullptr};
    // The plug-in always gets full blocks of 512, but 22050 frames are 43 blocks and 34 more, so
    // the last copy is cut to 34.
    for (size_t start = 0; start < out.size(); start += 512) {
        std::vector<float> block(512);
        outs[0] = block.data();
        fx->processReplacing(fx, nullptr, outs, 512);
        std::copy(block.begin(), block.begin() + std::min<size_t>(512, out.size() - start), out.begin() + long(start));
    }
    // An engine still running at 44100 would spread each cycle over twice as many samples and read
    // as 220 Hz here.
    EXPECT_NEAR(host::StrongestFrequency(out, 22050.0), 440.0, 1.0);
    plugin->Dispatch(vst2::effMainsChanged, 0, 0);
}

}  // namespace
}  // namespace tl::test
