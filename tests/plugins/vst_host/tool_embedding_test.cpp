// A patch that embeds a VST 2 library, written as text, built by `tonelathe
// build` and played by `tonelathe render` through our plug-in: the library
// travels inside the document and is extracted and loaded where it plays.
#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <fstream>

#include "document/model/patch_text.h"
#include "tests/plugins/vst_host/vst_host_rig.h"
#include "tools/host/wav_file.h"

namespace tl::test {
namespace {

#if defined(TL_TOOL) && defined(__linux__)

int RunTool(const std::string& arguments, const std::filesystem::path& log) {
    const int raw = std::system((std::string("'") + TL_TOOL + "' " + arguments + " >'" + log.string() + "' 2>&1 </dev/null").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(VstHostTool, APatchTextEmbeddingKarsBuildsAndPlaysItInTune) {
    const std::filesystem::path kars = "/usr/lib/vst/Kars-vst.so";
    ASSERT_TRUE(std::filesystem::exists(kars)) << "install dpf-plugins-vst";
    HostedPatch h(kars);
    ASSERT_TRUE(h.loaded) << h.error;
    h.WireHost(1);
    std::string error;
    const std::string text = doc::DumpPatchText(h.p.document(), &error);
    ASSERT_FALSE(text.empty()) << error;
    EXPECT_NE(text.find("embedded-file \"/usr/lib/vst/Kars-vst.so\""), std::string::npos);
    EXPECT_NE(text.find("library \"Kars-vst.so\""), std::string::npos);

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("tl-vsthost-tool-" + std::to_string(std::rand()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "kars.tlpatch", std::ios::binary) << text;
    ASSERT_EQ(RunTool("build '" + (dir / "kars.tlpatch").string() + "' -o '" + (dir / "kars.tldoc").string() + "'",
                      dir / "build.log"),
              0);
    ASSERT_EQ(RunTool("render '" + (dir / "kars.tldoc").string() + "' --note A4@0.1 --seconds 1 -o '" +
                          (dir / "kars.wav").string() + "'",
                      dir / "render.log"),
              0);
    host::AudioBuffer audio;
    ASSERT_TRUE(host::ReadWav(dir / "kars.wav", &audio, &error)) << error;
    ASSERT_FALSE(audio.channels.empty());
    const std::vector<float>& out = audio.channels[0];
    ASSERT_GE(out.size(), 30000u);
    const double pitch = AutocorrelationPitch(out, 8000, 24000);
    // Kars's own A4 (it tunes its string to whole samples), as in the direct render.
    EXPECT_NEAR(pitch, 432.4, 1.0);
    std::filesystem::remove_all(dir);
}

#endif

}  // namespace
}  // namespace tl::test
