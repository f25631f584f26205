// libFuzzer target: any bytes handed over as a state chunk (bank or preset)
// or as a program or bank file must be restored, partly restored or refused,
// never crash, read past their end or allocate beyond their size. The first
// byte chooses the reader.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "document/model/program_file.h"
#include "document/model/state_chunk.h"
#include "platform/messages.h"
#include "tests/document/model/parameter_test_support.h"

namespace {

struct QuietSink : tl::platform::MessageSink {
    void Show(std::string_view, tl::platform::MessageIcon) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietSink quiet;
    tl::platform::SetMessageSink(&quiet);
    if (size == 0) return 0;
    tl::doc::CContainer patch;
    patch.set_current_program(3);
    using tl::doc::testing::AppendControl;
    std::vector<tl::doc::CControl*> order = {
        AppendControl<tl::doc::Ctl_Slider>(patch, "Cutoff", 215), AppendControl<tl::doc::Ctl_Combo>(patch, "Wave", 216),
        AppendControl<tl::doc::Ctl_Text>(patch, "File", 217), AppendControl<tl::doc::Ctl_Slider>(patch, "Cutoff", 215),
        AppendControl<tl::doc::Ctl_LED>(patch, "Lamp", 218)};
    switch (data[0] % 3) {
        case 0: tl::doc::ReadStateChunk(patch, order, data + 1, size - 1, false); break;
        case 1: tl::doc::ReadStateChunk(patch, order, data + 1, size - 1, true); break;
        default: tl::doc::ReadProgramFile(patch, order, data + 1, size - 1); break;
    }
    (void)tl::doc::WriteStateChunk(patch, order, data[0] % 2 == 1);
    return 0;
}
