/*
 * Routes messages to one process-wide sink, or to the platform's default while none is installed.
 */
#include "platform/messages.h"

#include <atomic>
#include <utility>

namespace tl::platform {

namespace {
std::atomic<MessageSink*> g_sink{nullptr};
}

MessageSink& Messages() {
    MessageSink* sink = g_sink.load(std::memory_order_acquire);
    return sink ? *sink : DefaultMessageSink();
}

void SetMessageSink(MessageSink* sink) { g_sink.store(sink, std::memory_order_release); }

// The replaced sink returns on destruction, so nested capturing sinks must end in reverse order.
CapturingMessageSink::CapturingMessageSink() : previous_(g_sink.load()) { SetMessageSink(this); }

CapturingMessageSink::~CapturingMessageSink() { SetMessageSink(previous_); }

void CapturingMessageSink::Show(std::string_view text, MessageIcon icon) {
    std::lock_guard lock(mutex_);
    messages_.push_back({std::string(text), icon});
}

std::vector<ShownMessage> CapturingMessageSink::Taken() {
    std::lock_guard lock(mutex_);
    // Empties the list, so the next call returns just what came since.
    return std::exchange(messages_, {});
}

}  // namespace tl::platform
