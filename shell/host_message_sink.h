// Messages of the plug-in go to the host first: a host that knows our
// vendor-specific message call (the command-line host and the tests) takes
// the text and shows it its own way; any other host gets the platform's
// message box. Installed once per process by the entry.
#pragma once

#include <cstdint>

#include "platform/messages.h"
#include "vst/vst2_abi.h"

namespace tl::shell {

// Any thread: messages go to this host from now on, on behalf of effect
// (the latest instance's; null while the entry has not made one yet).
void RouteMessagesTo(vst2::HostCallback host, vst2::AEffect* effect);
// Any thread: an instance that goes away stops being the one messages name.
void ForgetEffect(vst2::AEffect* effect);
// Any thread: how many messages were shown since the process started.
uint64_t MessagesShown();

}  // namespace tl::shell
