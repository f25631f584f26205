// Classes an archive reader may create, by name. Each document area registers
// its classes; a reader refuses every name it does not find here.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "document/archive/serializable.h"

namespace tl::archive {

class ClassTable {
public:
    // A name may be registered once; a second registration of the same name
    // with a different entry is a programming error (std::logic_error).
    void Register(const ArchiveClass& cls);
    const ArchiveClass* Find(std::string_view name) const;
    size_t size() const { return classes_.size(); }

private:
    std::map<std::string, const ArchiveClass*, std::less<>> classes_;
};

}  // namespace tl::archive
