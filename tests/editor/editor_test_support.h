// Shared by the editor's suites: the editor's messages sent to the test's
// message sink, and reference pictures: a render is compared pixel for pixel
// with golden/NAME.png beside the test's source. Goldens change only on
// purpose: with TL_UPDATE_GOLDEN=1 in the environment the test writes the
// render as the new golden (look at it before committing it).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "editor/canvas/png_image.h"
#include "editor/editor_messages.h"
#include "platform/messages.h"

namespace tl::test {

// Frame k of a test knob image: a colour that names the frame.
inline editor::Colour FrameColour(int k) { return editor::Rgb(uint8_t(k * 4), 100, 0); }

// Sends the editor's messages to the platform's sink, where the tests (and
// CapturingMessageSink) see them, as the plug-in's shell does.
inline void ForwardEditorMessages() {
    editor::SetMessageHandler([](std::string_view text, editor::MessageIcon icon) {
        platform::Messages().Show(text, icon == editor::MessageIcon::Exclamation ? platform::MessageIcon::Exclamation
                                                                                : platform::MessageIcon::None);
    });
}

// A file or folder of the source tree.
inline std::filesystem::path SourcePath(const std::string& relative) {
    return std::filesystem::path(TL_TEST_SOURCE_DIR).parent_path() / std::filesystem::path(relative);
}

// The golden folder of an editor suite: tests/editor/<suite>/golden.
inline std::filesystem::path GoldenFolder(const std::string& suite) {
    return SourcePath("tests/editor/" + suite + "/golden");
}

inline void ExpectMatchesGolden(editor::PixelSurface& render, const std::filesystem::path& golden_folder,
                                const std::string& name) {
    const std::filesystem::path golden = golden_folder / (name + ".png");
    const std::vector<uint8_t> png = editor::EncodePng(render.view());
    const char* update = std::getenv("TL_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::filesystem::create_directories(golden_folder);
        std::ofstream(golden, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        GTEST_SKIP() << "wrote " << golden;
    }
    // The sources may be out of reach (a cross build run elsewhere); a
    // missing golden beside reachable sources is a failure.
    if (!std::filesystem::is_directory(golden_folder.parent_path()))
        GTEST_SKIP() << "sources not reachable at " << golden_folder.parent_path();
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << "no golden " << golden << " (TL_UPDATE_GOLDEN=1 writes it)";
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    editor::PixelSurface expected(0, 0);
    std::string error;
    ASSERT_TRUE(editor::DecodePng(bytes, &expected, &error)) << golden << ": " << error;
    ASSERT_EQ(expected.width(), render.width());
    ASSERT_EQ(expected.height(), render.height());
    int differing = 0, first_x = -1, first_y = -1;
    for (int32_t y = 0; y < render.height(); ++y)
        for (int32_t x = 0; x < render.width(); ++x)
            if (render.at(x, y) != expected.at(x, y) && differing++ == 0) first_x = x, first_y = y;
    if (differing != 0) {
        const std::filesystem::path actual = std::filesystem::temp_directory_path() / ("tl-" + name + "-actual.png");
        std::ofstream(actual, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        ADD_FAILURE() << name << ": " << differing << " pixels differ from " << golden << ", the first at " << first_x
                      << "," << first_y << "; the render is in " << actual;
    }
}

}  // namespace tl::test
