// Conversions between the archive's UTF-16 strings and our 8-bit texts.
// Internal texts are UTF-8; unpaired surrogates are carried as their
// three-byte generalised form so that any stored string survives a round trip.
#pragma once

#include <string>
#include <string_view>

namespace tl::archive {

std::string Utf16ToUtf8(std::u16string_view text);
// Bytes that are not valid UTF-8 are taken as Latin-1 characters.
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace tl::archive
