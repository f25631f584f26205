/*
 * Shows the latest lines of text that the engine's monitor logged. A notification drains the log
 * through AddLine, which obeys a command or appends the line and drops the oldest beyond the
 * limit; draw repaints from that list.
 */
#include "editor/displays/console_display.h"

#include <algorithm>

#include "dsp/meters/ug_monitor.h"
#include "editor/displays/display_text.h"

namespace tl::editor {

void ConsoleDisplay::on_module_notify(CMyOwnerDrawn&, int32_t code, intptr_t data) {
    if (code != kNotifyDisplayData || data == 0) return;
    auto* monitor = dynamic_cast<ug_monitor*>(reinterpret_cast<ug_base*>(data));
    if (monitor == nullptr) return;
    std::string line;
    while (monitor->log().Take(line)) AddLine(line);
}

void ConsoleDisplay::AddLine(std::string line) {
    line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
    // Unknown commands are swallowed as well. An empty line is no command: it is kept and takes up
    // a row.
    if (!line.empty() && line[0] == '<') {
        if (line == "<CLS>") lines_.clear();
        return;
    }
    lines_.push_back(std::move(line));
    while (lines_.size() > kMaxLines) lines_.pop_front();
}

void ConsoleDisplay::draw(CMyOwnerDrawn& window, Canvas& canvas, Point size) {
    canvas.fill_rect({0, 0, size.x, size.y}, 0);
    int32_t y = 0;
    for (const std::string& line : lines_) {
        DrawTtyText(window, canvas, 0, y, line);
        y += kLineSpacing;
    }
}

}  // namespace tl::editor
