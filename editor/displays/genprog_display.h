// The patch evolution display (Ctl_GenProg): which inputs are connected
// ("Original", "Clone") and how many analysis passes the engine finished
// ("Progress"); without a synth on "Clone" it says so.
//
// Threads: the user-interface thread.
#pragma once

#include "editor/displays/owner_drawn.h"

namespace tl::editor {

class GenProgDisplay final : public hasOwnerDrawn {
public:
    static constexpr const char* kNeedsClone = "GenProg needs a synth connected to 'Clone' input";

    // Takes the pass count of a ug_genprog (data of kNotifyDisplayData).
    void on_module_notify(CMyOwnerDrawn& window, int32_t code, intptr_t data) override;
    void draw(CMyOwnerDrawn& window, Canvas& canvas, Point size) override;
    Point get_draw_size() const override { return {200, 48}; }
    int32_t passes() const { return passes_; }

private:
    int32_t passes_ = 0;
};

}  // namespace tl::editor
