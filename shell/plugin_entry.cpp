// The library's exported entry. Hosts look it up as "main" (every platform) or
// "VSTPluginMain" (newer Linux and Windows hosts); both names lead here.
#include <exception>
#include <memory>
#include <string>

#include "platform/messages.h"
#include "platform/services.h"
#include "shell/host_message_sink.h"
#include "shell/tl_vst.h"
#include "vst/vst2_abi.h"

#if defined(_WIN32)
#define TL_EXPORT __declspec(dllexport)
#else
#define TL_EXPORT __attribute__((visibility("default")))
#endif

extern "C" TL_EXPORT vst2::AEffect* TL_VST_CALL VSTPluginMain(vst2::HostCallback host) {
    if (host == nullptr || host(nullptr, vst2::audioMasterVersion, 0, 0, nullptr, 0.f) == 0) return nullptr;
    tl::shell::RouteMessagesTo(host, nullptr);
    // Nothing may escape into a host that knows no C++: any failure is a
    // refused instance with a message.
    try {
        bool failed = false;
        auto effect = std::make_unique<tl::shell::TlVst>(host, tl::platform::OwnLibraryPath(), &failed);
        if (failed) return nullptr;
        return effect.release()->getAeffect();
    } catch (const std::exception& e) {
        tl::platform::Messages().Show(std::string("Tonelathe cannot start: ") + e.what(),
                                      tl::platform::MessageIcon::Exclamation);
    } catch (...) {
        tl::platform::Messages().Show("Tonelathe cannot start: unknown failure", tl::platform::MessageIcon::Exclamation);
    }
    return nullptr;
}

#if defined(__ELF__)
// C++ cannot name a function "main", so the ELF export is an assembler alias.
asm(".globl main\n.type main, @function\n.set main, VSTPluginMain");
#endif
