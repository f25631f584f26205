// Commands of the `tonelathe` tool. Each command file defines one Run
// function, declared here; main.cpp holds the one table that names each
// command with its usage, and dispatches by name.
//
// Exit codes: 0 done, 1 failed (with a message on stderr), 2 wrong usage (the
// command's usage on stderr).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tl::cli {

using Args = std::vector<std::string>;
using CommandFn = int (*)(const Args& args);

struct Command {
    const char* name;
    const char* summary;  // one line for the list of commands
    const char* usage;    // the synopsis and its options, lines without the program name
    CommandFn run;
};

const std::vector<Command>& Commands();
const Command* FindCommand(const std::string& name);

// Thrown by a command for arguments it cannot use: main prints the reason
// and the command's usage, and exits with 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Walks a command's arguments: options first matched by name, then
// positional words.
class ArgCursor {
public:
    explicit ArgCursor(const Args& args) : args_(args) {}
    bool Done() const { return next_ >= args_.size(); }
    // True (and consumed) when the current argument is this option.
    bool Option(const char* name);
    // The value of the option just matched; UsageError when it is missing.
    const std::string& Value();
    double NumberValue();
    int64_t IntegerValue(int64_t lowest, int64_t highest);
    // The current argument as a positional word; UsageError for an option
    // nobody matched.
    const std::string& Word();
    // Word() into an empty slot; UsageError "more than one NAME" when full.
    void Positional(std::string* slot, const char* name);

private:
    const Args& args_;
    size_t next_ = 0;
    std::string option_;
};

// Messages of the tool: "tonelathe COMMAND: TEXT" on stderr, on one line
// however the text (often the plug-in's own words) was broken or ended.
void Say(const std::string& command, const std::string& text);
// Say, then 1: the exit code of a failed command.
int Fail(const std::string& command, const std::string& text);
// Text on one line: line ends inside become blanks, trailing ones go.
std::string OneLine(std::string text);

// The whole file, replaced; false when it cannot be written completely.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

int RunBuild(const Args& args);
int RunBundle(const Args& args);
int RunCheck(const Args& args);
int RunDump(const Args& args);
int RunExports(const Args& args);
int RunInfo(const Args& args);
int RunModules(const Args& args);
int RunPanel(const Args& args);
int RunEditor(const Args& args);
int RunProgram(const Args& args);
int RunRender(const Args& args);

}  // namespace tl::cli
