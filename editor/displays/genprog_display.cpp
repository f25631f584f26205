/*
 * Combines a pass count pushed by the engine with connection states read from the document at each
 * draw.
 */
#include "editor/displays/genprog_display.h"

#include <string>

#include "dsp/analysis/ug_genprog.h"
#include "editor/displays/display_text.h"

namespace tl::editor {

namespace {

// A module without a plug of that name counts as not connected.
bool GenProgInputConnected(const doc::CUG& module, std::string_view name) {
    const doc::CPlug2* plug = module.FindPlug(name);
    return plug != nullptr && !plug->connections().empty();
}

}  // namespace

void GenProgDisplay::on_module_notify(CMyOwnerDrawn&, int32_t code, intptr_t data) {
    if (code != kNotifyDisplayData || data == 0) return;
    // Copies the count during the notification, so draw does not need the engine module. The
    // dynamic_cast leaves the old count in place for any other kind of module.
    if (auto* genprog = dynamic_cast<ug_genprog*>(reinterpret_cast<ug_base*>(data))) passes_ = genprog->PassesDone();
}

void GenProgDisplay::draw(CMyOwnerDrawn& window, Canvas& canvas, Point size) {
    canvas.fill_rect({0, 0, size.x, size.y}, 0);
    const doc::CUG& module = window.module();
    const bool original = GenProgInputConnected(module, "Original");
    const bool clone = GenProgInputConnected(module, "Clone");
    // The rows are 12 pixels apart, so the four of them match the 48-pixel height from
    // get_draw_size.
    DrawTtyText(window, canvas, 0, 0, std::string("Original: ") + (original ? "connected" : "-"));
    DrawTtyText(window, canvas, 0, 12, std::string("Clone: ") + (clone ? "connected" : "-"));
    DrawTtyText(window, canvas, 0, 24, "Progress: " + std::to_string(passes_) + " passes");
    if (!clone) {
        const Colour red = Rgb(240, 0, 0);
        DrawTtyText(window, canvas, 0, 36, kNeedsClone, kAlignLeft, &red);
    }
}

}  // namespace tl::editor
