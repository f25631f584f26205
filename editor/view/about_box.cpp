/*
 * Builds the About box from a document header and passes it to the one handler registered for the
 * process; with no handler or no information text, nothing happens.
 */
#include "editor/view/about_box.h"

#include <cstdio>

namespace tl::editor {
namespace {
AboutBoxHandler& AboutHandler() {
    static AboutBoxHandler handler;
    return handler;
}
}  // namespace

void SetAboutBoxHandler(AboutBoxHandler handler) { AboutHandler() = std::move(handler); }

std::optional<AboutBox> AboutBoxOf(const doc::DocumentHeader& header) {
    if (header.information_text.empty()) return std::nullopt;
    char version[32];
    // Three decimals round 0.9472 to " V0.947".
    std::snprintf(version, sizeof version, " V%.3f", kRuntimeVersion);
    return AboutBox{header.vendor_text + version, header.information_text};
}

void ShowAboutBox(const doc::DocumentHeader& header) {
    if (!AboutHandler()) return;
    if (const std::optional<AboutBox> box = AboutBoxOf(header)) AboutHandler()(*box);
}

}  // namespace tl::editor
