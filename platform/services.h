// The operating-system services the plug-in needs, behind our own small
// interface. The portable core never includes an OS header; it calls these,
// and exactly one implementation (POSIX or Win32) is linked in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tl::platform {

using Bytes = std::vector<uint8_t>;

// File of the loaded module (plug-in library or executable) that contains this
// code; empty when the OS cannot tell.
std::filesystem::path OwnLibraryPath();

// Whole file, or nullopt when it cannot be opened or read.
std::optional<Bytes> ReadWholeFile(const std::filesystem::path& path);

// Resource embedded in our own module under a string type and a numeric
// identifier (Win32 resources). POSIX modules carry none: always nullopt.
std::optional<Bytes> ReadOwnResource(std::string_view type, int id);

// Milliseconds from an arbitrary origin, wrapping at 2^32.
uint32_t MillisecondClock();

// True when the process's standard error is a terminal (a console), where a
// command-line tool may redraw a progress line.
bool StandardErrorIsTerminal();

// Plays a sound file once and returns at once (the sound goes on). POSIX
// builds have no such service: nothing happens there.
void PlaySoundFile(const std::filesystem::path& path);

// A loaded shared library. Unloaded when destroyed.
class DynamicLibrary {
public:
    virtual ~DynamicLibrary() = default;
    virtual void* Symbol(const char* name) const = 0;
    // nullptr and a reason in *error when the library cannot be loaded.
    static std::unique_ptr<DynamicLibrary> Open(const std::filesystem::path& path, std::string* error);
};

}  // namespace tl::platform
