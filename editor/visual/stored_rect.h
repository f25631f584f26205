// Where the document places an object in a view: the panel rectangle of
// controls and panel objects, the structure rectangle of modules.
#pragma once

#include <optional>

#include "document/model/doc_object.h"
#include "editor/canvas/geometry.h"

namespace tl::editor {

// The object's stored rectangle for a view kind, its coordinates held within
// kCoordinateLimit; none for objects that store no place (connections).
std::optional<Rect> StoredRect(const doc::CDocOb& object, int32_t view_kind);
// The same as the document stores it.
std::optional<Rect> StoredRectAsIs(const doc::CDocOb& object, int32_t view_kind);

}  // namespace tl::editor
