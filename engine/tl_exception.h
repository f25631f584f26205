// The engine construction error.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tl {

// A runtime_error that also carries a code and raw pointers to two modules; it doesn't own them,
// so they dangle once those modules are destroyed.
class ug_base;

class TlException : public std::runtime_error {
public:
    enum : int32_t { kFeedback = 1 };
    TlException(int32_t code, ug_base* first, ug_base* second, const std::string& what)
        : std::runtime_error(what), code(code), first(first), second(second) {}
    int32_t code;
    ug_base* first;
    ug_base* second;
};

}  // namespace tl
