// The plug-in starts no thread of its own while a host creates it, plays it
// and moves its state: some hosts (and the 32-bit build under emulation) crash
// when a plug-in runs threads beside theirs. Modules that need a worker start
// it only when a patch uses them; the demo uses none.
#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>
#else
#include <filesystem>
#endif

#include "tests/shell/shell_fixture.h"

namespace tl::test {
namespace {

int ThreadsOfThisProcess() {
#ifdef _WIN32
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    CloseHandle(snapshot);
    return count;
#else
    int count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
#endif
}

TEST_F(ShellTest, TheDemoStartsNoThreadFromCreationToUnloading) {
    const int before = ThreadsOfThisProcess();
    ASSERT_GT(before, 0);
    std::string error;
    auto plugin = vsthost::HostedPlugin::Load(Library(), &error);  // carries the demo
    ASSERT_TRUE(plugin) << error;
    host::RenderOptions options;
    options.seconds = 0.5;
    options.events = {{0, {0x90, 60, 100}}, {100, {0x90, 64, 100}}, {11025, {0x80, 60, 0}}};
    options.parameters = {{0, 0.3f, 4000}};
    options.save_state = true;
    host::RenderResult result;
    ASSERT_TRUE(host::Render(*plugin, options, &result, &error)) << error;
    EXPECT_TRUE(plugin->messages.empty());
    ASSERT_FALSE(result.state.empty());
    EXPECT_EQ(plugin->Dispatch(vst2::effSetChunk, 0, intptr_t(result.state.size()), result.state.data()), 0);
    plugin->Dispatch(vst2::effSetProgram, 0, 1);
    EXPECT_EQ(ThreadsOfThisProcess(), before);
    plugin.reset();
    EXPECT_EQ(ThreadsOfThisProcess(), before);
}

}  // namespace
}  // namespace tl::test
