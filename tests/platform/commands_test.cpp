// The command runner: the interpreter runs in the folder it is given, our
// own current directory stays where it was, and a folder that cannot be
// entered is a failure to start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/commands.h"

namespace tl::platform {
namespace {

namespace fs = std::filesystem;

size_t LineCount(const fs::path& file) {
    std::ifstream in(file);
    size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

class CommandRunner : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("tl commands " + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    fs::path folder_;
};

TEST_F(CommandRunner, RunsInTheGivenFolderAndLeavesOurCurrentDirectoryAlone) {
    const fs::path before = fs::current_path();
    std::string error;
    // A folder with a blank in its name; the file name is relative.
    for (int run = 1; run <= 3; ++run) {
        ASSERT_TRUE(RunCommand("echo line>>appended.txt", folder_, &error)) << error;
        EXPECT_EQ(LineCount(folder_ / "appended.txt"), size_t(run));
    }
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_FALSE(fs::exists(before / "appended.txt"));
}

TEST_F(CommandRunner, AFolderThatCannotBeEnteredIsAFailureToStart) {
    std::string error;
    EXPECT_FALSE(RunCommand("echo line>>appended.txt", folder_ / "missing", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(folder_ / "missing"));
}

#if !defined(_WIN32)
TEST_F(CommandRunner, AFolderPathLongerThanTheOldLimitIsKeptWhole) {
    fs::path deep = folder_;
    while (deep.string().size() < 400) deep /= "a-rather-long-folder-name";
    fs::create_directories(deep);
    std::string error;
    ASSERT_TRUE(RunCommand("pwd > where.txt", deep, &error)) << error;
    std::ifstream in(deep / "where.txt");
    std::string where;
    std::getline(in, where);
    EXPECT_EQ(fs::path(where), fs::canonical(deep));
}
#endif

}  // namespace
}  // namespace tl::platform
