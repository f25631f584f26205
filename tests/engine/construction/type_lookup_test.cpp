// Starting an engine looks module types up by identifier; that work must not
// grow with the number of types the registry holds (external module libraries
// add many). Types that count how often their identifier is formatted stand
// in for them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/construction/sound_engine.h"
#include "tests/shell/patch_maker.h"

namespace tl::test {
namespace {

int g_formatted = 0;

class CountedType : public Module_Info {
public:
    std::string GetId() const override {
        ++g_formatted;
        return Module_Info::GetId();
    }
};

// An external library's type: known to the document, nothing for the engine.
const Module_Info& AppendCountedType(ModuleRegistry& registry, const std::string& name) {
    auto info = std::make_unique<CountedType>();
    info->name = name;
    return *registry.Entry(registry.Append(std::move(info)));
}

TEST(TypeLookup, EngineStartFormatsNoIdentifierPerModuleWhateverTheNumberOfTypes) {
    RegistryUse use;
    ModuleRegistry& registry = *CurrentRegistry();
    struct Run {
        int types_added;
        int formatted_at_start;
    };
    std::vector<Run> runs;
    int added = 0;
    for (int wanted : {1, 64, 512}) {
        const Module_Info* counted = nullptr;
        for (; added < wanted; ++added) counted = &AppendCountedType(registry, "Extra " + std::to_string(added));

        // Oscillator -> VCA -> host, beside a module of the newest added type,
        // which the start has to find by its identifier.
        PatchMaker p;
        doc::CUG* osc = p.Add("Oscillator");
        doc::CUG* vca = p.Add("VCA");
        PatchMaker::Wire(PatchMaker::Plug(*osc, "Audio Out"), PatchMaker::Plug(*vca, "Signal"));
        p.ToHost(PatchMaker::Plug(*vca, "Output"));
        doc::AddModule(*p.patch, doc::CreateModuleOfType(*counted));
        ASSERT_EQ(registry.FindById(counted->GetId()), counted);

        g_formatted = 0;
        auto engine = SoundEngine::Start(*p.top(), registry, nullptr, nullptr, {256, 44100.f});
        engine->master().ProcessBlock(256);
        runs.push_back({added, g_formatted});
    }
    for (const Run& r : runs) EXPECT_EQ(r.formatted_at_start, runs.front().formatted_at_start) << r.types_added;
    EXPECT_EQ(runs.front().formatted_at_start, 0);
}

TEST(TypeLookup, AnAddedTypeIsFoundByIdentifierAndTheLaterOfTwoWins) {
    RegistryUse use;
    ModuleRegistry& registry = *CurrentRegistry();
    const int32_t before = registry.size();
    const Module_Info& added = AppendCountedType(registry, "Extra");
    EXPECT_EQ(added.id, before);
    EXPECT_EQ(registry.FindById("BI" + std::to_string(before)), &added);
    EXPECT_EQ(registry.FindIdByName("Extra"), before);

    // A library type that claims a built-in identifier hides the built-in.
    class Claims : public Module_Info {
        std::string GetId() const override { return "BI3"; }
    };
    auto claims = std::make_unique<Claims>();
    claims->name = "Claims";
    const int32_t id = registry.Append(std::move(claims));
    EXPECT_EQ(registry.FindById("BI3"), registry.Entry(id));
    EXPECT_EQ(registry.FindById("BI" + std::to_string(id)), nullptr);
    EXPECT_EQ(registry.FindById("BI4")->name, registry.Entry(4)->name);
}

}  // namespace
}  // namespace tl::test
