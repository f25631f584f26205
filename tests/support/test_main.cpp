// Test entry: messages go to standard error, never to a blocking message box.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/messages.h"

namespace {
class StderrSink final : public tl::platform::MessageSink {
public:
    void Show(std::string_view text, tl::platform::MessageIcon) override {
        std::fprintf(stderr, "[message] %.*s\n", int(text.size()), text.data());
    }
};
}  // namespace

int main(int argc, char** argv) {
    static StderrSink sink;
    tl::platform::SetMessageSink(&sink);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
