// libFuzzer target: any bytes through the archive reader must end in a graph or
// an archive error, never a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>

#include "tests/support/archive_test_classes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        auto read = tl::testing::ReadTestGraph({data, size});
        (void)tl::testing::WriteTestGraph(*read.root);
    } catch (const tl::archive::ArchiveError&) {
    }
    if (tl::testing::LiveCount::live != 0) __builtin_trap();
    return 0;
}
