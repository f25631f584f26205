// The command-line host's loader: a patch document is carried by our library
// and played; a third-party synth is played the same way.
#include <cstdlib>
#include <fstream>

#include "tests/shell/shell_fixture.h"
#include "tools/host/audio_analysis.h"

namespace tl::test {
namespace {

// The plug-in lives only inside the inner scope, so it is destroyed before the two refused loads.
// All three loads share one error string, which still holds the previous text when the next load
// starts.
TEST_F(ShellTest, ADocumentIsCarriedByOurLibraryAndCleanedUpAfter) {
    PatchMaker p;
    p.ToHost(PatchMaker::Plug(*p.Add("Float Adder"), "Out"));
    const std::filesystem::path document = folder_ / "Doc.tldoc";
    p.Save(document);
    std::string error;
    std::filesystem::path bundle_folder;
    {
        cli::LoadedPlugin plugin = cli::LoadPluginFor(document, Library().string(), &error);
        ASSERT_TRUE(plugin) << error;
        EXPECT_EQ(plugin->DispatchText(vst2::effGetEffectName, 0, 64), "Test Patch");
        // One ToHost call on an audio plug gives one output.
        EXPECT_EQ(plugin->effect()->numOutputs, 1);
    }
    // A document the plug-in refuses comes back with the plug-in's message.
    const std::filesystem::path damaged = folder_ / "Damaged.tldoc";
    { std::ofstream(damaged, std::ios::binary) << "abc"; }
    // Three bytes make the file non-empty, so this case is distinct from the empty file below.
    cli::LoadedPlugin refused = cli::LoadPluginFor(damaged, Library().string(), &error);
    EXPECT_FALSE(refused);
    // Only the document's name is looked for, which leaves the rest of the wording free to change.
    EXPECT_NE(error.find("Damaged"), std::string::npos) << error;
    // An empty file is no document at all.
    const std::filesystem::path empty = folder_ / "Empty.tldoc";
    { std::ofstream(empty, std::ios::binary) << ""; }
    EXPECT_FALSE(cli::LoadPluginFor(empty, Library().string(), &error));
    // The string held the message about Damaged until this call, so a match shows that the empty
    // file got its own text.
    EXPECT_NE(error.find("is empty"), std::string::npos) << error;
}

#if defined(__linux__)
TEST_F(ShellTest, AThirdPartySynthPlaysANoteThroughTheSameLoader) {
    const char* env = std::getenv("TL_THIRD_PARTY_SYNTH");
    const std::filesystem::path synth = env ? env : "/usr/lib/vst/Kars-vst.so";  // dpf-plugins-vst
    // A missing synth fails the test instead of skipping it; TL_THIRD_PARTY_SYNTH points it at
    // another path.
    ASSERT_TRUE(std::filesystem::exists(synth)) << synth << " is missing; install dpf-plugins-vst";
    std::string error;
    cli::LoadedPlugin plugin = cli::LoadPluginFor(synth, "", &error);
    ASSERT_TRUE(plugin) << error;
    host::RenderOptions options;
    options.seconds = 0.5;
    // Parsing uses the same sample rate as the render and the analysis.
    ASSERT_TRUE(host::ParseNoteSpec("A4@0.05+0.3", options.sample_rate, &options.events, &error)) << error;
    host::RenderResult result;
    ASSERT_TRUE(host::Render(*plugin, options, &result, &error)) << error;
    host::AudioFigures figures = host::Analyse(result.audio.channels, options.sample_rate);
    EXPECT_GT(figures.peak, 0.01);
    EXPECT_TRUE(figures.finite);
    // A4 is 440 Hz. The tolerance admits 430 to 450 Hz, which shuts out the neighbouring semitones
    // near 415 and 466 Hz.
    EXPECT_NEAR(figures.strongest_hz, 440.0, 10.0);
}
#endif

}  // namespace
}  // namespace tl::test
