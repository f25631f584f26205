/*
 * Collects a container's direct controls and sorts them into the order the host sees.
 */
#include "document/model/parameter_order.h"

#include <algorithm>
#include <string>

#include "document/model/container.h"
#include "document/model/control.h"

namespace tl::doc {
namespace {

bool NameBefore(const std::string& a, const std::string& b) {
    // Plain char may be signed; the casts make byte 0xC3 sort after 'z' (195 against 122) instead
    // of before it.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return uint8_t(x) < uint8_t(y); });
}

}  // namespace

std::vector<CControl*> HostParameterOrder(const CContainer& container) {
    std::vector<CControl*> order;
    for (const auto& child : container.children())
        if (auto* control = dynamic_cast<CControl*>(child.get())) order.push_back(control);
    std::stable_sort(order.begin(), order.end(), [](const CControl* a, const CControl* b) {
        // Differing flags decide alone; names matter only within one group.
        if (a->automatable() != b->automatable()) return a->automatable();
        return NameBefore(a->title(), b->title());
    });
    return order;
}

}  // namespace tl::doc
