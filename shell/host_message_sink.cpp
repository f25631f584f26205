/*
 * Offers a message to the host first and falls back to the platform's default sink when no host is
 * set or its answer is not the call's own number. The route sits in atomics, as Show may run while
 * another thread changes it.
 */
#include "shell/host_message_sink.h"

#include <atomic>
#include <string>

namespace tl::shell {

namespace {

std::atomic<vst2::HostCallback> g_host{nullptr};
std::atomic<vst2::AEffect*> g_effect{nullptr};
std::atomic<uint64_t> g_shown{0};

class HostMessageSink final : public platform::MessageSink {
public:
    void Show(std::string_view text, platform::MessageIcon icon) override {
        g_shown.fetch_add(1);
        if (vst2::HostCallback host = g_host.load()) {
            // The view need not end in a zero byte, but the host receives a bare char pointer.
            const std::string terminated(text);
            const intptr_t answer = host(g_effect.load(), vst2::audioMasterVendorSpecific, vst2::kTonelatheMessageCall,
                                         intptr_t(icon), const_cast<char*>(terminated.c_str()), 0.f);
            if (answer == vst2::kTonelatheMessageCall) return;
        }
        platform::DefaultMessageSink().Show(text, icon);
    }
};

}  // namespace

void RouteMessagesTo(vst2::HostCallback host, vst2::AEffect* effect) {
    static HostMessageSink sink;
    g_host.store(host);
    g_effect.store(effect);
    platform::SetMessageSink(&sink);
}

// Clears the pointer only while it still names this effect: after routing to A, then B, forgetting
// A leaves B in place.
void ForgetEffect(vst2::AEffect* effect) { g_effect.compare_exchange_strong(effect, nullptr); }

uint64_t MessagesShown() { return g_shown.load(); }

}  // namespace tl::shell
