// Messages the panel has for the user: a skin image that cannot be found or
// read, an image that cannot be drawn. The editor does not reach the
// platform's message boxes itself; whoever runs it (the plug-in's shell, a
// test) says where the messages go. Until then they are dropped.
//
// Threads: any; the handler is set before any editor work starts.
#pragma once

#include <string_view>

namespace tl::editor {

enum class MessageIcon { None, Exclamation };
using MessageHandler = void (*)(std::string_view text, MessageIcon icon);

void SetMessageHandler(MessageHandler handler);
void ShowMessage(std::string_view text, MessageIcon icon = MessageIcon::None);

}  // namespace tl::editor
