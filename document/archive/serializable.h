// Base of every object that the archive stores as part of an object graph.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace tl::archive {

class ArchiveReader;
class ArchiveWriter;
class Serializable;

// One entry of a class table: how a class is named in archives, its schema
// number and how to make an empty object of it.
struct ArchiveClass {
    std::string_view name;
    uint16_t schema;
    bool versionable;  // accepts any stored schema
    std::unique_ptr<Serializable> (*create)();
};

class Serializable {
public:
    virtual ~Serializable() = default;
    virtual const ArchiveClass& archive_class() const = 0;
    // Fields in the order the owning class defines. Read may throw ArchiveError;
    // the object is then destroyed half-read, so destructors must cope with
    // default-initialised members and must not touch other archive objects.
    virtual void Read(ArchiveReader& ar) = 0;
    virtual void Write(ArchiveWriter& ar) const = 0;
};

}  // namespace tl::archive
