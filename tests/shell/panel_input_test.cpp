// The panel as a host's user drives it: input handed to the built plug-in's
// headless panel moves the saw voice's knobs, the host hears the changes as
// automation, the panel redraws them, and the sound follows.
#include <cmath>
#include <numbers>

#include "tests/shell/shell_fixture.h"

namespace tl::test {
namespace {

// The saw voice's panel: the "Cutoff" knob's centre, and the host index of its
// parameters (automatable ones by name).
constexpr int32_t kCutoffX = 68, kCutoffY = 110;
constexpr int32_t kCutoff = 0, kResonance = 1;

// The call passes the struct's own size in its first field, and only an answer of 1 counts as the
// input having been taken.
bool Input(vsthost::HostedPlugin& plugin, vst2::TonelathePanelInputKind kind, int32_t x, int32_t y, uint32_t flags = 0) {
    vst2::TonelathePanelInput input{int32_t(sizeof input), kind, x, y, 0, flags};
    return plugin.Dispatch(vst2::effVendorSpecific, vst2::kTonelathePanelInputCall, 0, &input) == 1;
}

// Plays a whole gesture: a press, ten moves and a release. The ASSERTs need a function that
// returns void, and a failure leaves only this function, not the test that called it.
void Drag(vsthost::HostedPlugin& plugin, int32_t x, int32_t y, int32_t dy, uint32_t flags = 0) {
    ASSERT_TRUE(Input(plugin, vst2::kPanelPress, x, y, flags));
    // Multiplying before dividing keeps the steps even in whole pixels and lands the tenth move
    // exactly on y + dy. With dy = -40 the moves go -4, -8, up to -40, so the release that follows
    // is at a place already reached.
    for (int i = 1; i <= 10; ++i) ASSERT_TRUE(Input(plugin, vst2::kPanelMove, x, y + dy * i / 10, flags));
    ASSERT_TRUE(Input(plugin, vst2::kPanelRelease, x, y + dy, flags));
}

// Asks twice: the first call, with no pixel buffer, fills in the width and height, and the second
// draws into a buffer made to that size.
std::vector<uint32_t> Panel(vsthost::HostedPlugin& plugin) {
    vst2::TonelathePanelSnapshot snapshot{};
    snapshot.size = int32_t(sizeof snapshot);
    EXPECT_EQ(plugin.Dispatch(vst2::effVendorSpecific, vst2::kTonelathePanelCall, 0, &snapshot), 1);
    std::vector<uint32_t> pixels(size_t(snapshot.width) * size_t(snapshot.height));
    // A stride equal to the width leaves no gaps between rows, so two panels can be compared as
    // whole vectors.
    snapshot.stride = snapshot.width;
    snapshot.pixels = pixels.data();
    EXPECT_EQ(plugin.Dispatch(vst2::effVendorSpecific, vst2::kTonelathePanelCall, 0, &snapshot), 1);
    return pixels;
}

// Spectral centroid of 4096 samples (Hann window), in Hz.
double Centroid(const std::vector<float>& signal, size_t start, double rate) {
    constexpr size_t n = 4096;
    if (signal.size() < start + n) return 0;
    std::vector<double> c(n), s(n), x(n);
    // One pass fills the cosine and sine tables for the transform below, and the same cosine gives
    // the Hann window, 0.5 - 0.5 cos.
    for (size_t i = 0; i < n; ++i) {
        c[i] = std::cos(2 * std::numbers::pi * double(i) / n);
        s[i] = std::sin(2 * std::numbers::pi * double(i) / n);
        x[i] = signal[start + i] * (0.5 - 0.5 * c[i]);
    }
    double weighted = 0, total = 0;
    // A plain discrete Fourier transform. It skips bin 0, the constant offset, and stops before n
    // / 2, since the upper bins of a real signal mirror the lower ones.
    for (size_t k = 1; k < n / 2; ++k) {
        double re = 0, im = 0;
        for (size_t i = 0; i < n; ++i) {
            // Sine and cosine repeat every n steps, so the angle's index wraps and one table
            // serves every bin: for k = 3 and i = 2000, 6000 % 4096 = 1904.
            const size_t j = (k * i) % n;
            re += x[i] * c[j];
            im -= x[i] * s[j];
        }
        const double magnitude = std::hypot(re, im);
        // Bin k stands for k * rate / n Hz, so each frequency is weighted by its magnitude.
        weighted += magnitude * double(k) * rate / n;
        total += magnitude;
    }
    // Silence has no magnitude to divide by and gives 0.
    return total > 0 ? weighted / total : 0;
}

TEST_F(ShellTest, DraggingAKnobIsHeardByTheHostAndRedrawnAsTheHostWouldSetIt) {
    std::string error;
    auto plugin = vsthost::HostedPlugin::Load(SawVoiceLibrary(), &error);
    ASSERT_NE(plugin, nullptr) << error;
    std::vector<std::pair<int32_t, float>> automation;
    plugin->on_automate = [&](int32_t index, float value) { automation.emplace_back(index, value); };
    ASSERT_EQ(plugin->DispatchText(vst2::effGetParamName, kCutoff, 64), "Cutoff");
    ASSERT_FLOAT_EQ(plugin->GetParameter(kCutoff), 0.7f);
    const std::vector<uint32_t> before = Panel(*plugin);

    // Up 40 pixels: 0.5 percent each, so from 70 to 90 percent, in ten moves.
    Drag(*plugin, kCutoffX, kCutoffY, -40);
    // One change for each move: the press and the release report nothing of their own.
    ASSERT_EQ(automation.size(), 10u);
    for (size_t i = 0; i < automation.size(); ++i) {
        EXPECT_EQ(automation[i].first, kCutoff);
        // Each move is 4 pixels, so 0.02: the values run 0.72, 0.74 and on to 0.90.
        EXPECT_NEAR(automation[i].second, 0.7f + 0.02f * float(i + 1), 1e-5);
    }
    EXPECT_NEAR(plugin->GetParameter(kCutoff), 0.9f, 1e-5);
    EXPECT_EQ(plugin->DispatchText(vst2::effGetParamDisplay, kCutoff, 64), "9.00");
    EXPECT_FLOAT_EQ(plugin->GetParameter(kResonance), 0.3f);
    const std::vector<uint32_t> dragged = Panel(*plugin);
    EXPECT_NE(dragged, before);

    // The same value written by a host draws the same panel.
    auto other = vsthost::HostedPlugin::Load(SawVoiceLibrary(), &error);
    ASSERT_NE(other, nullptr) << error;
    // Two fresh instances must draw alike first, or the comparison after SetParameter would prove
    // nothing.
    EXPECT_EQ(Panel(*other), before);
    other->SetParameter(kCutoff, 0.9f);
    EXPECT_EQ(Panel(*other), dragged);

    // Control makes the same drag a fifth as large; a press elsewhere changes nothing.
    automation.clear();
    // Without the flag, 40 pixels down would take off 0.2; a fifth of that is 0.04, so 0.9 becomes
    // 0.86.
    Drag(*plugin, kCutoffX, kCutoffY, 40, 0x8);
    EXPECT_NEAR(plugin->GetParameter(kCutoff), 0.86f, 1e-5);
    Drag(*plugin, 5, 5, -40);
    EXPECT_NEAR(plugin->GetParameter(kCutoff), 0.86f, 1e-5);
    // All ten come from the drag with Control. The drag from (5, 5) is still answered with 1, but
    // it adds no automation.
    EXPECT_EQ(automation.size(), 10u);
}

TEST_F(ShellTest, ProgramChangesRedrawTheKnobs) {
    std::string error;
    auto plugin = vsthost::HostedPlugin::Load(SawVoiceLibrary(), &error);
    ASSERT_NE(plugin, nullptr) << error;
    const std::vector<uint32_t> program0 = Panel(*plugin);
    plugin->Dispatch(vst2::effSetProgram, 0, 1);
    EXPECT_EQ(Panel(*plugin), program0);  // the same values
    // 100 pixels down at 0.5 percent each takes the cutoff from 0.7 to 0.2, in program 1 only:
    // going back to program 0 below must show its old picture.
    Drag(*plugin, kCutoffX, kCutoffY, 100);
    const std::vector<uint32_t> program1 = Panel(*plugin);
    EXPECT_NE(program1, program0);
    plugin->Dispatch(vst2::effSetProgram, 0, 0);
    EXPECT_EQ(Panel(*plugin), program0);
    plugin->Dispatch(vst2::effSetProgram, 0, 1);
    EXPECT_EQ(Panel(*plugin), program1);
}

TEST_F(ShellTest, AKnobTurnedOnThePanelIsHeardThroughTheSavedState) {
    std::string error;
    auto panel = vsthost::HostedPlugin::Load(SawVoiceLibrary(), &error);
    ASSERT_NE(panel, nullptr) << error;
    Drag(*panel, kCutoffX, kCutoffY, 100);  // cutoff from 7 down to 2
    ASSERT_NEAR(panel->GetParameter(kCutoff), 0.2f, 1e-5);
    const std::vector<uint8_t> state = panel->GetChunk(false);
    ASSERT_FALSE(state.empty());

    host::RenderOptions options;
    options.seconds = 0.5;
    std::string note_error;
    ASSERT_TRUE(host::ParseNoteSpec("C3@0", options.sample_rate, &options.events, &note_error)) << note_error;
    auto plain = vsthost::HostedPlugin::Load(SawVoiceLibrary(), &error);
    ASSERT_NE(plain, nullptr) << error;
    const host::RenderResult bright = Render(*plain, options, "panel-knob-default");
    auto dark_plugin = vsthost::HostedPlugin::Load(SawVoiceLibrary(), &error);
    ASSERT_NE(dark_plugin, nullptr) << error;
    // Set only after the first render, so the same note is played once with the defaults and once
    // with the saved state. The second render uses a fresh instance, so the knob's change can
    // reach it only through these bytes.
    options.state = &state;
    const host::RenderResult dark = Render(*dark_plugin, options, "panel-knob-turned");
    ASSERT_FALSE(bright.audio.channels.empty());
    ASSERT_FALSE(dark.audio.channels.empty());
    // Both figures are taken from sample 8192 on, past the start of the note, which begins at time
    // 0.
    const double before = Centroid(bright.audio.channels[0], 8192, options.sample_rate);
    const double after = Centroid(dark.audio.channels[0], 8192, options.sample_rate);
    RecordProperty("centroid_before_hz", std::to_string(before));
    RecordProperty("centroid_after_hz", std::to_string(after));
    // The floor rules out a silent or too short first render, for which Centroid gives 0.
    EXPECT_GT(before, 400);
    EXPECT_LT(after, before * 0.5) << "centroid " << before << " Hz before, " << after << " Hz after";
}

}  // namespace
}  // namespace tl::test
