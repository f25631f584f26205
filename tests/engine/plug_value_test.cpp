// Plain plug values by datatype, and their text forms whatever the locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "engine/plug_value.h"
#include "registry/plug_types.h"
#include "tests/support/engine_rig.h"

namespace tl::test {
namespace {

TEST(PlugValue, TextsParseWithoutTheProcessLocale) {
    // A host may run with a locale whose decimal point is a comma.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    struct Case {
        const char* text;
        double number;
        int16_t enumeration;
    } cases[] = {
        {"0.25", 0.25, 0}, {" +2.5", 2.5, 2}, {"-7", -7.0, -7}, {"1e999", INFINITY, 1},
        {"-1e-999", -0.0, -1}, {"abc", 0.0, 0},  {"12abc", 12.0, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseNumberText(c.text), c.number) << c.text;
        EXPECT_EQ(ParseEnumText(c.text), c.enumeration) << c.text;
    }
    if (german) std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(PlugValue, StatusArgumentsCarryEnumsBoolsAndFloatBits) {
    int16_t e = 0;
    float f = 0.0f;
    bool b = false;
    std::string t;
    PlugValue(&f, DT_FLOAT).SetFromText("0.375");
    EXPECT_EQ(f, 0.375f);
    float g = 0.0f;
    EXPECT_TRUE(PlugValue(&g, DT_FLOAT).SetFromEventArgument(PlugValue(&f, DT_FLOAT).ToEventArgument()));
    EXPECT_EQ(g, 0.375f);
    PlugValue(&e, DT_ENUM).SetFromText("3");
    EXPECT_EQ(PlugValue(&e, DT_ENUM).ToEventArgument(), 3);
    EXPECT_TRUE(PlugValue(&b, DT_BOOL).SetFromEventArgument(5));
    EXPECT_TRUE(b);
    EXPECT_FALSE(PlugValue(&t, DT_TEXT).SetFromEventArgument(1));  // texts travel by copy
    std::string source = "hello";
    PlugValue(&t, DT_TEXT).CopyFrom(PlugValue(&source, DT_TEXT));
    EXPECT_EQ(t, "hello");
    // Different datatypes never copy (an int16 read as a float would overrun).
    PlugValue(&f, DT_FLOAT).CopyFrom(PlugValue(&e, DT_ENUM));
    EXPECT_EQ(f, 0.375f);
}

// The shared rig plays a registered module with its document defaults.
TEST(EngineRig, PlaysARegisteredModuleWithItsDefaults) {
    EngineRig rig;
    ug_base* vca = rig.Add("VCA");
    rig.Stream(vca, "Signal", std::vector<float>(256, 0.5f));
    rig.Set(vca, "Response Curve", "2");  // linear: gain = volume
    Sink* out = rig.Listen(vca, "Output");
    rig.Start();
    rig.Run(256);
    ASSERT_EQ(out->samples.size(), 256u);
    EXPECT_NEAR(out->samples[100], 0.5f * 0.8f, 1e-6f);  // "Volume" defaults to 8 V
}

}  // namespace
}  // namespace tl::test
