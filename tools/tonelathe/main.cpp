#include <cstdio>
#include <cstring>
#include <exception>

#include "platform/messages.h"
#include "tools/tonelathe/command.h"

namespace tl::cli {

namespace {
std::vector<const Command*>& Registry() {
    static std::vector<const Command*> commands;
    return commands;
}

// A command-line tool shows the plug-in's messages as lines on stderr.
class StderrSink final : public platform::MessageSink {
public:
    void Show(std::string_view text, platform::MessageIcon) override {
        std::fprintf(stderr, "%.*s\n", int(text.size()), text.data());
    }
};

void Usage() {
    std::fprintf(stderr, "usage: tonelathe COMMAND [ARGS]\n\ncommands:\n");
    for (const Command* c : Registry()) std::fprintf(stderr, "  %s\n", c->usage);
}
}  // namespace

Command::Command(const char* n, const char* u, CommandFn r) : name(n), usage(u), run(r) {
    Registry().push_back(this);
}

const std::vector<const Command*>& Commands() { return Registry(); }

}  // namespace tl::cli

int main(int argc, char** argv) {
    using namespace tl::cli;
    static StderrSink sink;
    tl::platform::SetMessageSink(&sink);
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) {
        Usage();
        return argc < 2 ? 2 : 0;
    }
    for (const Command* c : Commands()) {
        if (std::strcmp(c->name, argv[1]) != 0) continue;
        try {
            return c->run(Args(argv + 2, argv + argc));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tonelathe %s: %s\n", c->name, e.what());
            return 1;
        }
    }
    std::fprintf(stderr, "tonelathe: unknown command '%s'\n", argv[1]);
    Usage();
    return 2;
}
