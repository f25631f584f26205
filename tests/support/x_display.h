// Window tests need an X server. Without DISPLAY (a suite run by hand, say)
// the suite starts its own Xvfb, points DISPLAY at it and ends it when the
// process exits. Elsewhere than Linux it does nothing. Test thread only.
#pragma once

#include <gtest/gtest.h>

#if defined(__linux__)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#endif

namespace tl::test {

inline void EnsureXDisplay() {
#if defined(__linux__)
    static bool done = false;
    if (done) return;
    if (const char* display = std::getenv("DISPLAY"); display != nullptr && *display != 0) return;
    done = true;
    int fds[2];
    if (pipe(fds) != 0) return;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // The server writes its display number once it accepts clients.
    std::string number;
    char c = 0;
    for (;;) {
        const ssize_t got = pid > 0 ? read(fds[0], &c, 1) : 0;
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        ADD_FAILURE() << "Xvfb did not start";
        return;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    static const pid_t server = pid;
    std::atexit([] {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    });
#endif
}

}  // namespace tl::test
