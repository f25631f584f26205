/*
 * Runs one command line through /bin/sh in a child process and waits for it to end. The spawn
 * functions return their error number instead of setting errno, so each result goes straight into
 * the reason text.
 */
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "platform/commands.h"

extern char** environ;

namespace tl::platform {

bool RunCommand(const std::string& text, const std::filesystem::path& working_directory, std::string* error) {
    auto fail = [error](const char* what, int code) {
        if (error) *error = std::string(what) + ": " + std::strerror(code);
        return false;
    };
    posix_spawn_file_actions_t actions;
    if (int r = posix_spawn_file_actions_init(&actions)) return fail("posix_spawn_file_actions_init", r);
    // The child changes its own directory; ours stays where it is.
    if (!working_directory.empty())
        if (int r = posix_spawn_file_actions_addchdir_np(&actions, working_directory.c_str())) {
            posix_spawn_file_actions_destroy(&actions);
            return fail("posix_spawn_file_actions_addchdir_np", r);
        }
    char sh[] = "/bin/sh";
    char dash_c[] = "-c";
    // argv wants writable pointers, so the shell gets a copy of the text.
    std::string command = text;
    char* argv[] = {sh, dash_c, command.data(), nullptr};
    pid_t pid = 0;
    const int started = posix_spawn(&pid, sh, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // A command the shell cannot find still counts as started, because the shell itself ran.
    if (started != 0) return fail("posix_spawn /bin/sh", started);
    int status = 0;
    // A signal can interrupt the wait; trying again keeps the call from returning while the child
    // runs.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) break;  // ECHILD: the process reaps its children itself
    return true;
}

}  // namespace tl::platform
