// The OS services behind our interface, on whichever OS runs the suite.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/messages.h"
#include "platform/services.h"

namespace tl::platform {
namespace {

TEST(PlatformServices, OwnModuleAndFiles) {
    auto own = OwnLibraryPath();
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own.stem().string(), "test_platform");
    EXPECT_TRUE(std::filesystem::exists(own));

    auto path = std::filesystem::temp_directory_path() / "tonelathe_platform_test.bin";
    // The length is passed because the text holds a null: built from the pointer alone, the string
    // would stop after "a" and the file would hold one byte instead of three.
    std::ofstream(path, std::ios::binary) << std::string("a\0b", 3);
    auto bytes = ReadWholeFile(path);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, (Bytes{'a', 0, 'b'}));
    std::filesystem::remove(path);
    // The same path again, now gone: a file that cannot be read gives no value, which callers can
    // tell from a file that is merely empty.
    EXPECT_FALSE(ReadWholeFile(path).has_value());
}

TEST(PlatformServices, EmbeddedResource) {
    auto resource = ReadOwnResource("TL1", 165);
#if defined(_WIN32)
    ASSERT_TRUE(resource.has_value());
    EXPECT_EQ(std::string(resource->begin(), resource->end()), "TL1 resource payload\n");
    EXPECT_FALSE(ReadOwnResource("TL1", 166).has_value());
#else
    EXPECT_FALSE(resource.has_value());  // ELF modules carry no resources
#endif
}

TEST(PlatformServices, MessagesCanBeCapturedAndRestored) {
    // The address is kept so that the last check can tell that the very same sink is back once the
    // capture has gone out of scope.
    MessageSink* before = &Messages();
    {
        CapturingMessageSink capture;
        EXPECT_EQ(&Messages(), &capture);
        Messages().Show("first", MessageIcon::Exclamation);
        Messages().Show("second", MessageIcon::None);
        auto taken = capture.Taken();
        ASSERT_EQ(taken.size(), 2u);
        EXPECT_EQ(taken[0].text, "first");
        EXPECT_EQ(taken[0].icon, MessageIcon::Exclamation);
        // Taken hands the messages over and leaves the capture empty, so a second call does not
        // repeat them.
        EXPECT_TRUE(capture.Taken().empty());
    }
    EXPECT_EQ(&Messages(), before);
}

TEST(PlatformServices, LibrariesLoadOrSayWhy) {
    std::string error;
    EXPECT_EQ(DynamicLibrary::Open("no-such-library-here", &error), nullptr);
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace tl::platform
