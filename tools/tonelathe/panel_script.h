// The panel input script that `panel` and `editor` share: clicks, drags
// (fine with Control), keys, typed text and program changes, applied in the
// order given, and the automation records they cause.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/tonelathe/command.h"
#include "vst/vst2_abi.h"
#include "vst/vst2_host.h"

namespace tl::cli {

struct PanelStep {
    enum Kind { kClick, kDrag, kKey, kType, kProgram } kind;
    std::string text;  // as given, for the events file
    int32_t v[4] = {0, 0, 0, 0};
    bool fine = false;
    std::string typed = {};
};

// The usage lines of the input options, for the commands' usage texts.
#define TL_PANEL_SCRIPT_USAGE \
    "  --click X,Y             press and release the mouse at X,Y\n" \
    "  --drag X,Y,DX,DY        press at X,Y, move by DX,DY in ten steps, release\n" \
    "  --fine                  the drag before it holds Control (fine mode)\n" \
    "  --key NAME              up, down, left, right, space, tab or enter, to the control last clicked\n" \
    "  --type TEXT             characters, to the control last clicked\n" \
    "  --program N             the host selects program N\n"

// Takes an input option (or --fine after a --drag) at the cursor into
// steps; false when the argument is none of them. UsageError for bad values.
bool ParsePanelStep(ArgCursor& a, std::vector<PanelStep>* steps);

// Fails (false, reason) when a --program step names a program the plug-in lacks.
bool CheckPanelSteps(const std::vector<PanelStep>& steps, int32_t programs, std::string* error);

// How a step reaches the plug-in: one piece of input at a time.
using PanelSender = std::function<bool(vst2::TonelathePanelInputKind kind, int32_t x, int32_t y, int32_t key,
                                       uint32_t flags)>;
bool ApplyPanelStep(vsthost::HostedPlugin& plugin, const PanelStep& step, const PanelSender& send);

// Records each automation call as a JSON line naming the step it followed.
class AutomationLog {
public:
    explicit AutomationLog(vsthost::HostedPlugin& plugin);
    void During(const PanelStep* step) { current_ = step; }
    // Writes the lines to path (nothing when path is empty); false on failure.
    bool Write(const std::string& path) const;

private:
    std::vector<std::string> lines_;
    const PanelStep* current_ = nullptr;
};

}  // namespace tl::cli
