// Commands of the `tonelathe` tool. A command file defines one function and
// registers it with a static Command object; main() dispatches by name.
#pragma once

#include <string>
#include <vector>

namespace tl::cli {

using Args = std::vector<std::string>;
// Returns the process exit code. Errors are one line on stderr.
using CommandFn = int (*)(const Args& args);

struct Command {
    Command(const char* name, const char* usage, CommandFn run);
    const char* name;
    const char* usage;
    CommandFn run;
};

const std::vector<const Command*>& Commands();

}  // namespace tl::cli
