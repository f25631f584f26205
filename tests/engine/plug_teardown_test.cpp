// Modules are destroyed with links still in place: a module's plugs outlive
// its own members, so tearing down must never touch the value of a plug of
// the dying module, whatever way its wires run.
#include <gtest/gtest.h>

#include "tests/support/engine_rig.h"

namespace tl::test {
namespace {

TEST(PlugTeardown, AWireLoopingBackToItsOwnModuleIsDroppedSafely) {
    for (const char* type : {"Float Adder", "MIDI Adder2"}) {
        SCOPED_TRACE(type);
        auto rig = std::make_unique<EngineRig>();
        ug_base* adder = rig->Add(type, 10);
        ug_base* other = rig->Add(type, 20);
        // Out into its own multi-input, and into another module's.
        EngineRig::Wire(adder, 0, adder, 1);
        EngineRig::Wire(adder, 0, other, 1);
        EngineRig::Wire(other, 0, adder, 1);
        rig.reset();  // under the address sanitizer a touch of a dead member fails here
    }
}

TEST(PlugTeardown, ASourceOnAnotherModuleLeavesItsLivingDestinationClean) {
    EngineRig rig;
    auto* source = rig.Make<StreamSource>(20);
    Sink* sink = rig.Make<Sink>(0);
    EngineRig::Wire(source, 0, sink, 0);
    // Destroy the source alone: the sink's input loses its buffer, not its life.
    std::unique_ptr<ug_base> owned;
    for (auto& voice : rig.root().voices)
        for (auto& m : voice->modules)
            if (m.get() == source) owned = std::move(m);
    ASSERT_TRUE(owned);
    owned.reset();
    EXPECT_TRUE(sink->GetPlug(0)->links.empty());
}

}  // namespace
}  // namespace tl::test
