/*
 * Implements the platform services with Win32 calls: module path, file reading, embedded
 * resources, sound, clock, console test, shared libraries and the message box sink. Paths and
 * messages go through the wide-character functions, and OwnModule supplies the handle for both the
 * path and the resource lookup.
 */
#include <windows.h>
#include <mmsystem.h>

#include <fstream>
#include <iterator>

#include "platform/messages.h"
#include "platform/services.h"

namespace tl::platform {

namespace {

HMODULE OwnModule() {
    HMODULE module = nullptr;
    // Finds the module by an address inside it, since a null module name would give the host
    // executable. The reference count stays unchanged, so the handle must not be freed.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&OwnModule), &module);
    return module;
}

class Win32Library final : public DynamicLibrary {
public:
    explicit Win32Library(HMODULE module) : module_(module) {}
    ~Win32Library() override { FreeLibrary(module_); }
    void* Symbol(const char* name) const override {
        return reinterpret_cast<void*>(GetProcAddress(module_, name));
    }

private:
    HMODULE module_;
};

class MessageBoxSink final : public MessageSink {
public:
    void Show(std::string_view text, MessageIcon icon) override {
        // The first conversion only measures and the second fills. The length passed excludes a
        // terminator, which the wstring supplies itself.
        std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), int(wide.size()));
        UINT style = MB_OK | (icon == MessageIcon::Information   ? MB_ICONINFORMATION
                              : icon == MessageIcon::Exclamation ? MB_ICONEXCLAMATION
                                                                 : 0);
        // Blocks the calling thread until the user closes the box.
        MessageBoxW(nullptr, wide.c_str(), L"Tonelathe", style);
    }
};

}  // namespace

std::filesystem::path OwnLibraryPath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(OwnModule(), buffer.data(), DWORD(buffer.size()));
        if (n == 0) return {};
        // A path that does not fit is cut and n equals the buffer size, so only a smaller n is a
        // whole path. Otherwise the buffer doubles, from 260 to 520 and so on.
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<Bytes> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::optional<Bytes> ReadOwnResource(std::string_view type, int id) {
    // Widens character by character, which suits plain ASCII type names.
    std::wstring wtype(type.begin(), type.end());
    HMODULE module = OwnModule();
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), wtype.c_str());
    if (info == nullptr) return std::nullopt;
    HGLOBAL handle = LoadResource(module, info);
    const void* data = handle ? LockResource(handle) : nullptr;
    if (data == nullptr) return std::nullopt;
    auto begin = static_cast<const uint8_t*>(data);
    // Resource memory belongs to the module, so the caller gets a copy that outlives it.
    return Bytes(begin, begin + SizeofResource(module, info));
}

void PlaySoundFile(const std::filesystem::path& path) {
    // SND_NODEFAULT keeps a missing file silent instead of playing the system's default sound.
    PlaySoundW(path.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
}

// The count wraps after about 49.7 days.
uint32_t MillisecondClock() { return GetTickCount(); }

bool StandardErrorIsTerminal() {
    DWORD mode = 0;
    // The query succeeds only for a console handle, so output redirected to a file or pipe gives
    // false.
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::filesystem::path& path, std::string* error) {
    HMODULE module = LoadLibraryW(path.c_str());
    if (module == nullptr) {
        if (error) *error = "cannot load library (error " + std::to_string(GetLastError()) + ")";
        return nullptr;
    }
    return std::make_unique<Win32Library>(module);
}

MessageSink& DefaultMessageSink() {
    static MessageBoxSink sink;
    return sink;
}

}  // namespace tl::platform
