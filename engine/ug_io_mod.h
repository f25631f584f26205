// "IO Mod": the inner side of a container's boundary plugs, and, as the
// container's parameter holder, the owner of the hidden parameter plugs that
// give unconnected inputs their document values. It does nothing per sample.
#pragma once

#include <memory>
#include <string_view>

#include "engine/ug_base.h"

namespace tl {

class ug_io_mod : public ug_base {
public:
    enum Plug : int32_t { kSpare };
    ug_io_mod();
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_io_mod>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_io_mod"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
};

}  // namespace tl
