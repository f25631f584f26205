/*
 * Runs one command line through cmd.exe without a console window and waits for it to end.
 */
#include <windows.h>

#include <vector>

#include "platform/commands.h"

namespace tl::platform {

bool RunCommand(const std::string& text, const std::filesystem::path& working_directory, std::string* error) {
    char system_folder[MAX_PATH];
    const UINT n = GetSystemDirectoryA(system_folder, MAX_PATH);
    // With too small a buffer the call returns the size it needs, so n >= MAX_PATH means no usable
    // path.
    if (n == 0 || n >= MAX_PATH) {
        if (error) *error = "GetSystemDirectory failed";
        return false;
    }
    const std::string interpreter = std::string(system_folder, n) + "\\cmd.exe";
    // CreateProcess may write into the command line.
    const std::string line = "cmd.exe /c " + text;
    std::vector<char> command(line.begin(), line.end());
    // The range copy left out the terminating zero that CreateProcess needs.
    command.push_back('\0');
    const std::string folder = working_directory.string();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // A null folder makes the child start in the caller's current directory.
    if (!CreateProcessA(interpreter.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
        if (error) *error = "CreateProcess " + interpreter + " failed, error " + std::to_string(GetLastError());
        return false;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    // Both handles belong to the caller; left open, they would leak with each command.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

}  // namespace tl::platform
