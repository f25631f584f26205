// Loads patches through the built plug-in library exactly as a host does:
// the patch is bundled with a copy of the library (resource on Windows, a
// ".dat" beside it elsewhere) and created through the library's entry.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "tests/shell/patch_maker.h"
#include "tools/host/render_session.h"
#include "tools/host/wav_file.h"
#include "tools/tonelathe/plugin_source.h"
#include "vst/vst2_host.h"

namespace tl::test {

// The rate the suites render at (the render options' default).
inline constexpr double kShellSampleRate = 44100.0;

class ShellTest : public ::testing::Test {
protected:
    static std::filesystem::path Library() { return std::filesystem::path(TL_PLUGIN_LIBRARY); }

    void SetUp() override {
        std::random_device entropy;
        folder_ = std::filesystem::temp_directory_path() /
                  ("tl-shell-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                   std::to_string(entropy() % 1000000));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    // The library a host would get for the patch, written as NAME in folder.
    std::filesystem::path Bundle(const PatchMaker& patch, const std::string& name,
                                 const std::filesystem::path& folder = {}) {
        const std::filesystem::path where = folder.empty() ? folder_ : folder;
        std::filesystem::create_directories(where);
        const std::filesystem::path document = where / (name + ".tldoc");
        patch.Save(document);
        std::string error;
        std::filesystem::path library = cli::BundlePatch(document, Library(), where / name, &error);
        EXPECT_FALSE(library.empty()) << error;
        return library;
    }

    // A library carrying examples/saw_voice.tlpatch, the suites' fixed patch:
    // one playable voice in a "Voice" container, "Cutoff" and "Resonance"
    // knobs on a 220 x 170 panel. Bundled once per test.
    std::filesystem::path SawVoiceLibrary() {
        if (saw_voice_.empty()) {
            std::string error;
            saw_voice_ = cli::BundlePatch(
                std::filesystem::path(TL_TEST_SOURCE_DIR).parent_path() / "examples" / "saw_voice.tlpatch", Library(),
                folder_ / "SawVoice", &error);
            EXPECT_FALSE(saw_voice_.empty()) << error;
        }
        return saw_voice_;
    }

    std::unique_ptr<vsthost::HostedPlugin> Load(const PatchMaker& patch, const std::string& name) {
        std::string error;
        auto plugin = vsthost::HostedPlugin::Load(Bundle(patch, name), &error);
        EXPECT_NE(plugin, nullptr) << error;
        return plugin;
    }

    // Renders and keeps the result as renders/NAME.wav, where the test run
    // compares the native renders with those of the Windows build.
    host::RenderResult Render(vsthost::HostedPlugin& plugin, host::RenderOptions options, const std::string& name) {
        host::RenderResult result;
        std::string error;
        EXPECT_TRUE(host::Render(plugin, options, &result, &error)) << error;
        std::filesystem::create_directories("renders");
        EXPECT_TRUE(host::WriteFloatWav(std::filesystem::path("renders") / (name + ".wav"), result.audio, &error))
            << error;
        return result;
    }

    RegistryUse registry_;
    std::filesystem::path folder_;
    std::filesystem::path saw_voice_;
};

}  // namespace tl::test
