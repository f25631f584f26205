/*
 * Maps class names to their entries by pointer, without copying them, so an entry must outlive the
 * table.
 */
#include "document/archive/class_table.h"

#include <stdexcept>

namespace tl::archive {

void ClassTable::Register(const ArchiveClass& cls) {
    auto [it, inserted] = classes_.emplace(std::string(cls.name), &cls);
    // Registering the same entry again changes nothing; only another address under a known name
    // throws.
    if (!inserted && it->second != &cls)
        throw std::logic_error("archive class registered twice: " + std::string(cls.name));
}

const ArchiveClass* ClassTable::Find(std::string_view name) const {
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : it->second;
}

}  // namespace tl::archive
