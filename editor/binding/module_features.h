// The features modules offer to free controls, looked up by the module and
// the feature's index as the document's connections name them. A slider
// module offers its value as feature 0: setting it sets the slider's
// parameter, and every change of the parameter (a drag elsewhere, a program,
// the host) reaches the attached controls.
//
// The features live as long as the table (a panel root's); controls and
// features detach from each other whichever goes first.
//
// Threads: the user-interface thread.
#pragma once

#include <map>
#include <memory>
#include <utility>

#include "document/model/doc_object.h"
#include "editor/binding/features.h"

namespace tl::editor {

class ModuleFeatures {
public:
    // The object's feature with that index, made on first request; null
    // when the object offers no such feature.
    generic_feature* feature_of(doc::CDocOb& object, int32_t index);

private:
    std::map<std::pair<const doc::CDocOb*, int32_t>, std::unique_ptr<generic_feature>> features_;
};

}  // namespace tl::editor
