// Finds a resource inside a Windows library image by reading the file's
// bytes. Nothing is loaded or run: a plug-in library opened as a document is
// data, not code.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tl::doc {

// The first language's data of the resource of the named type (compared
// without regard to case) and numeric identifier; nullopt when the image is
// malformed or holds no such resource.
std::optional<std::vector<uint8_t>> FindLibraryResource(std::span<const uint8_t> image, std::string_view type,
                                                        uint16_t id);

}  // namespace tl::doc
