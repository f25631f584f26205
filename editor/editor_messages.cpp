/*
 * Forwards messages to one process-wide handler; a null handler drops them.
 */
#include "editor/editor_messages.h"

#include <atomic>

namespace tl::editor {

namespace {
std::atomic<MessageHandler> g_handler{nullptr};
}  // namespace

void SetMessageHandler(MessageHandler handler) { g_handler.store(handler); }

void ShowMessage(std::string_view text, MessageIcon icon) {
    // Loads the pointer once, so the handler tested is the handler called.
    if (MessageHandler handler = g_handler.load()) handler(text, icon);
}

}  // namespace tl::editor
