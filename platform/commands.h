// Running a command line through the system's command interpreter, as the
// patch's command module asks. The interpreter is started with an explicit
// argument list ("/bin/sh -c TEXT" on POSIX, "cmd.exe /c TEXT" on Windows);
// the child gets its working directory from the caller, so the process's own
// current directory never changes.
#pragma once

#include <filesystem>
#include <string>

namespace tl::platform {

// Any thread but an audio thread (it waits): starts the interpreter on text
// with working_directory as the child's current directory (the caller's when
// empty) and waits for it to end. False, with a reason in *error, when the
// interpreter could not be started; the command's own exit status is not
// reported.
bool RunCommand(const std::string& text, const std::filesystem::path& working_directory, std::string* error);

}  // namespace tl::platform
