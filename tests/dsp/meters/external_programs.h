// Programs nobody here wrote, used by the module suites as references when
// they are installed (scripts/install-deps): sox, and Debian's python3 with
// numpy. Each check that needs one skips when it is missing (as under Wine).
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

namespace tl::test {

// The command's standard output (and error), or nothing when it could not
// run or failed.
inline std::optional<std::string> RunProgram(const std::string& command) {
#if defined(_WIN32)
    return std::nullopt;
#else
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    if (pclose(pipe) != 0) return std::nullopt;
    return out;
#endif
}

inline bool HaveSox() { return RunProgram("sox --version").has_value(); }

// Debian's interpreter, which has numpy; empty when there is none.
inline std::string PythonWithNumpy() {
    for (const char* python : {"/usr/bin/python3", "python3"})
        if (RunProgram(std::string(python) + " -c 'import numpy'")) return python;
    return {};
}

// A file name in a fresh folder of the system's temporary folder, removed
// with the object.
class ScratchFolder {
public:
    ScratchFolder() {
        std::random_device entropy;
        folder_ = std::filesystem::temp_directory_path() / ("tonelathe-dsp-" + std::to_string(entropy()));
        std::filesystem::create_directories(folder_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    std::string operator/(const std::string& name) const { return (folder_ / name).string(); }
    // Writes text to a file here and returns its path.
    std::string Write(const std::string& name, const std::string& text) const {
        const std::string path = *this / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

private:
    std::filesystem::path folder_;
};

}  // namespace tl::test
