// The text console (Ctl_tty): the newest lines its engine module (the
// monitor) wrote, at most seven. A line starting with "<" is a command and
// is not shown; "<CLS>" empties the console.
//
// Threads: the user-interface thread. Lines come over from the engine
// through the monitor's lock-free log.
#pragma once

#include <deque>
#include <string>

#include "editor/displays/owner_drawn.h"

namespace tl::editor {

class ConsoleDisplay final : public hasOwnerDrawn {
public:
    static constexpr size_t kMaxLines = 7;
    static constexpr int32_t kLineSpacing = 12;

    // Takes every line a ug_monitor's log holds (data of kNotifyDisplayData).
    void on_module_notify(CMyOwnerDrawn& window, int32_t code, intptr_t data) override;
    void draw(CMyOwnerDrawn& window, Canvas& canvas, Point size) override;
    Point get_draw_size() const override { return {200, 100}; }

    // One line as it arrives: line feeds removed, then shown or obeyed.
    void AddLine(std::string line);
    const std::deque<std::string>& lines() const { return lines_; }

private:
    std::deque<std::string> lines_;
};

}  // namespace tl::editor
