// Hand-over of engine data to the self-drawing displays.
//
// Threads: the user-interface thread, under the document's lock, while the
// engine module lives.
#pragma once

namespace tl {
class ug_base;
}
namespace tl::doc {
class CUG;
}

namespace tl::editor {

// For a module whose engine module asked for a refresh: when the module is
// a self-drawing display, its open displays take the engine module's data
// (kNotifyDisplayData) and repaint, and the answer is true; false for any
// other module.
bool TakeDisplayData(doc::CUG& module, tl::ug_base& engine_module);

}  // namespace tl::editor
