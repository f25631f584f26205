// The library's exported entry. Hosts look it up as "main" (every platform) or
// "VSTPluginMain" (newer Linux and Windows hosts); both names lead here.
#include "platform/messages.h"
#include "vst/vst2_abi.h"

#if defined(_WIN32)
#define TL_EXPORT __declspec(dllexport)
#else
#define TL_EXPORT __attribute__((visibility("default")))
#endif

extern "C" TL_EXPORT vst2::AEffect* TL_VST_CALL VSTPluginMain(vst2::HostCallback host) {
    if (host == nullptr || host(nullptr, vst2::audioMasterVersion, 0, 0, nullptr, 0.f) == 0) return nullptr;
    // The effect object is not part of this build yet: refuse creation openly
    // rather than hand the host an effect that cannot play.
    tl::platform::Messages().Show("This build of Tonelathe has no plug-in shell yet; the host cannot create it.",
                                  tl::platform::MessageIcon::Exclamation);
    return nullptr;
}

#if defined(__ELF__)
// C++ cannot name a function "main", so the ELF export is an assembler alias.
asm(".globl main\n.type main, @function\n.set main, VSTPluginMain");
#endif
