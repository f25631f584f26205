/*
 * Sorts a module by its document class and sends its notifier either the engine module's address
 * or a bare repaint request.
 */
#include "editor/displays/display_data.h"

#include "document/model/control.h"
#include "document/model/module_classes.h"
#include "editor/displays/owner_drawn.h"
#include "engine/ug_base.h"

namespace tl::editor {

bool TakeDisplayData(doc::CUG& module, tl::ug_base& engine_module) {
    // Displays fed by their engine module's feed.
    if (dynamic_cast<doc::Ctl_Scope*>(&module) != nullptr || dynamic_cast<doc::Ctl_tty*>(&module) != nullptr ||
        dynamic_cast<doc::Ctl_FreqAn*>(&module) != nullptr || dynamic_cast<doc::Ctl_GenProg*>(&module) != nullptr ||
        dynamic_cast<doc::Ctl_SamplePlay2*>(&module) != nullptr) {
        // The address travels as an integer made from a ug_base pointer, so a receiver must turn
        // it back into ug_base* before any dynamic_cast, as GenProgDisplay does.
        module.notifier().notify(kNotifyDisplayData, reinterpret_cast<intptr_t>(&engine_module));
        return true;
    }
    // The others only repaint.
    if (dynamic_cast<doc::Ctl_SelfDrawing*>(&module) != nullptr || dynamic_cast<doc::Ctl_Keyboard2*>(&module) != nullptr) {
        module.notifier().notify(kNotifyDisplayRefresh);
        return true;
    }
    return false;
}

}  // namespace tl::editor
