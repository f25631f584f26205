/*
 * Implements the platform services with POSIX calls: module path, file reading, clock, shared
 * libraries and the default message sink, which writes to standard error. Embedded resources and
 * sound playing have no counterpart here and do nothing.
 */
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/messages.h"
#include "platform/services.h"

namespace tl::platform {

std::filesystem::path OwnLibraryPath() {
    Dl_info info{};
    // Looks up which loaded module contains this function's own address, so a plug-in finds itself
    // and not the host program.
    if (dladdr(reinterpret_cast<void*>(&OwnLibraryPath), &info) == 0 || info.dli_fname == nullptr) return {};
    std::error_code ec;
    auto path = std::filesystem::canonical(info.dli_fname, ec);
    // When the path cannot be resolved, the loader's own spelling is still returned.
    return ec ? std::filesystem::path(info.dli_fname) : path;
}

std::optional<Bytes> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::optional<Bytes> ReadOwnResource(std::string_view, int) { return std::nullopt; }

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void PlaySoundFile(const std::filesystem::path&) {}

uint32_t MillisecondClock() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The cast keeps the low 32 bits: 4294967.297 s is 4294967297 ms, which comes out as 1.
    // Unsigned subtraction of two readings still gives the right interval across one wrap.
    return static_cast<uint32_t>(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

namespace {

class PosixLibrary final : public DynamicLibrary {
public:
    explicit PosixLibrary(void* handle) : handle_(handle) {}
    ~PosixLibrary() override { dlclose(handle_); }
    void* Symbol(const char* name) const override { return dlsym(handle_, name); }

private:
    void* handle_;
};

class StderrSink final : public MessageSink {
public:
    void Show(std::string_view text, MessageIcon) override {
        // One line per message, whether or not the text brings its own end.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
        // The explicit length is needed because a string_view need not end in a zero.
        std::fprintf(stderr, "Tonelathe: %.*s\n", int(text.size()), text.data());
    }
};

}  // namespace

std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::filesystem::path& path, std::string* error) {
    // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL
    // keeps the library's symbols out of the lookup of others.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        if (error) *error = dlerror();
        return nullptr;
    }
    return std::make_unique<PosixLibrary>(handle);
}

MessageSink& DefaultMessageSink() {
    static StderrSink sink;
    return sink;
}

}  // namespace tl::platform
