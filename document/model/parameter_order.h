// The order in which a container's controls face the host: the host's
// parameter indices and the parameter order of state chunks.
#pragma once

#include <vector>

namespace tl::doc {

class CContainer;
class CControl;

// The container's own controls (not those of nested containers):
// automatable ones first, then by name compared byte by byte; equal names
// keep the children's order.
std::vector<CControl*> HostParameterOrder(const CContainer& container);

}  // namespace tl::doc
