// The patch's About box: its information text under a title made of the
// vendor text and the runtime version ("%s V%.3f"). Whoever runs the editor
// shows it (a window backend, as a modal dialog); without a handler nothing
// is shown.
//
// Threads: the user-interface thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "document/model/document.h"

namespace tl::editor {

inline constexpr double kRuntimeVersion = 0.9472;

struct AboutBox {
    std::string title;
    std::string text;
};

using AboutBoxHandler = std::function<void(const AboutBox& box)>;
void SetAboutBoxHandler(AboutBoxHandler handler);

// Nothing when the information text is empty.
std::optional<AboutBox> AboutBoxOf(const doc::DocumentHeader& header);
void ShowAboutBox(const doc::DocumentHeader& header);

}  // namespace tl::editor
