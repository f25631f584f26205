// The formula evaluator: standard mathematics against Python's math module,
// the grammar's quirks, every error with its message, environment variables,
// and process-wide variables shared by several threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "dsp/shaping/expression_evaluator.h"

namespace tl::dsp {
namespace {

void SetEnvironment(const char* name, const char* value) {
#if defined(_WIN32)
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

void UnsetEnvironment(const char* name) {
#if defined(_WIN32)
    _putenv_s(name, "");
#else
    unsetenv(name);
#endif
}

struct Expected {
    const char* text;
    double value;
};

// Values printed by Python 3 (math module; x = 1.75; "%" is math.fmod).
TEST(Evaluator, StandardExpressionsEqualPythonsMath) {
    const Expected cases[] = {
        {"sin(0.5)", 0.479425538604203},
        {"cos(2)", -0.4161468365471424},
        {"tan(1.2)", 2.5721516221263188},
        {"asin(0.3)", 0.3046926540153975},
        {"acos(-0.4)", 1.9823131728623846},
        {"atan(3)", 1.2490457723982544},
        {"sinh(1.5)", 2.1292794550948173},
        {"cosh(-0.7)", 1.255169005630943},
        {"tanh(0.8)", 0.6640367702678491},
        {"exp(2.5)", 12.182493960703473},
        {"log(10)", 2.302585092994046},
        {"log10(2000)", 3.3010299956639813},
        {"sqrt(2)", 1.4142135623730951},
        {"floor(-2.5)", -3.0},
        {"ceil(2.1)", 3.0},
        {"abs(-3.25)", 3.25},
        {"hypot(3, 4.5)", 5.408326913195984},
        {"deg(1)", 57.29577951308232},
        {"rad(90)", 1.5707963267948966},
        {"1 + 2 * 3 - 4 / 5", 6.2},
        {"(1 + 2) * (3 - 4) / 5", -0.6},
        {"2 ^ 0.5", 1.4142135623730951},
        {"7.5 % 2", 1.5},
        {"-7.5 % 2", -1.5},
        {"pi * e", 8.539734222673566},
        {"exp(-x/2) * cos(3*x)", 0.21346898629106656},
        {"sqrt(hypot(sin(x), cos(x)) + 2)", 1.7320508075688772},
        {"min(2, -3) + max(2, -3)", -1.0},
        {"5 * sin(x/pi)", 2.643389762131018},
        {"((x - 1) * (x + 1)) / (x * x + 1)", 0.5076923076923077},
    };
    Evaluator evaluator;
    for (const Expected& c : cases) {
        double v = -999.0;
        ASSERT_EQ(evaluator.EvaluateWith("x", 1.75, c.text, v), kEvalOk) << c.text;
        EXPECT_NEAR(v, c.value, 1e-12) << c.text;
    }
}

TEST(Evaluator, QuirksOfTheGrammar) {
    const Expected cases[] = {
        {"2^3^2", 8.0},            // a second power is trailing text
        {"-2^2", 4.0},             // the sign binds to the number first
        {"2^-2", 0.25},
        {"10 % 3", 1.0},
        {"SIN(PI/2)", 1.0},        // read lower-cased
        {"sgn(0)", 1.0},
        {"sgn(-0.1)", -1.0},
        {"3 4", 3.0},              // text after a complete expression is ignored
        {"1.5.7", 1.5},            // a run of digits and points, read as far as it is a number
        {".25", 0.25},
        {"2e3", 2.0},              // no exponent form: "e3" is trailing text
        {"\t 1 +\t2 ", 3.0},
        {"x", 1.75},
    };
    Evaluator evaluator;
    for (const Expected& c : cases) {
        double v = -999.0;
        ASSERT_EQ(evaluator.EvaluateWith("x", 1.75, c.text, v), kEvalOk) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
    // Only the first 199 characters are read.
    const std::string long_text = std::string(198, ' ') + "7" + "5";
    double v = 0.0;
    ASSERT_EQ(evaluator.Evaluate(long_text, v), kEvalOk);
    EXPECT_EQ(v, 7.0);
}

TEST(Evaluator, VariablesAreAssignedReplacedForgottenAndKeptBetweenEvaluations) {
    Evaluator evaluator;
    double v = 0.0;
    EXPECT_EQ(evaluator.Evaluate("level = 2 * 3", v), kEvalOk);
    EXPECT_EQ(v, 6.0);
    EXPECT_EQ(evaluator.Evaluate("Level + 1", v), kEvalOk);
    EXPECT_EQ(v, 7.0);
    EXPECT_EQ(evaluator.Evaluate("level = level / 4", v), kEvalOk);
    EXPECT_EQ(v, 1.5);
    // Names are cut to fifteen characters.
    EXPECT_EQ(evaluator.Evaluate("abcdefghijklmnopqrst = 9", v), kEvalOk);
    EXPECT_EQ(evaluator.Evaluate("abcdefghijklmnoXYZ", v), kEvalOk);
    EXPECT_EQ(v, 9.0);
    // A variable hides a constant of the same name.
    EXPECT_EQ(evaluator.Evaluate("pi = 3", v), kEvalOk);
    EXPECT_EQ(evaluator.Evaluate("pi", v), kEvalOk);
    EXPECT_EQ(v, 3.0);
    // "name =" forgets it.
    EXPECT_EQ(evaluator.Evaluate("level =", v), kEvalOk);
    EXPECT_EQ(evaluator.Evaluate("level", v), kEvalUnknownVariable);
    // A new evaluator starts with none.
    Evaluator fresh;
    EXPECT_EQ(fresh.Evaluate("pi", v), kEvalOk);
    EXPECT_DOUBLE_EQ(v, 3.141592653589793);
}

TEST(Evaluator, EveryErrorStopsWithItsCodeAndMessage) {
    struct Case {
        const char* text;
        int32_t code;
        const char* message;
    };
    const Case cases[] = {
        {"*3", kEvalSyntaxError, "Syntax error"},
        {"3 $", kEvalSyntaxError, "Syntax error"},
        {"2 +", kEvalSyntaxError, "Syntax error"},
        {"(1 + 2", kEvalUnbalancedParenthesis, "Unbalanced parenthesis"},
        {"sin(1", kEvalUnbalancedParenthesis, "Unbalanced parenthesis"},
        {"1/0", kEvalDivisionByZero, "Division by zero"},
        {"5 % (2 - 2)", kEvalDivisionByZero, "Division by zero"},
        {"y + 1", kEvalUnknownVariable, "Unknown variable"},
        {"_tl_surely_not_set_", kEvalUnknownVariable, "Unknown variable"},
        {"foo(1)", kEvalUnknownFunction, "Unrecognised funtion"},
        {"hypot(3)", kEvalWrongArgumentCount, "Wrong number of arguments to funtion"},
        {"sin(1, 2)", kEvalWrongArgumentCount, "Wrong number of arguments to funtion"},
        {"max(1, 2, 3, 4)", kEvalWrongArgumentCount, "Wrong number of arguments to funtion"},
        {"sin()", kEvalMissingArgument, "Missing an argument"},
        {"hypot(1, )", kEvalMissingArgument, "Missing an argument"},
        {"2 * ()", kEvalMissingArgument, "Missing an argument"},
        {"", kEvalEmptyExpression, "Empty expression"},
        {" \t ", kEvalEmptyExpression, "Empty expression"},
    };
    Evaluator evaluator;
    for (const Case& c : cases) {
        double v = 42.0;
        EXPECT_EQ(evaluator.Evaluate(c.text, v), c.code) << c.text;
        EXPECT_EQ(v, 42.0) << c.text;
        EXPECT_EQ(EvaluatorMessage(c.code), c.message);
    }
    // Fifty variables fill the table; a fifty-first is refused, a known one
    // may still change.
    double v = 0.0;
    for (int i = 0; i < Evaluator::kMaxVariables; ++i)
        ASSERT_EQ(evaluator.Evaluate("v" + std::to_string(i) + " = " + std::to_string(i), v), kEvalOk);
    EXPECT_EQ(evaluator.Evaluate("one_more = 1", v), kEvalTooManyVariables);
    EXPECT_EQ(EvaluatorMessage(kEvalTooManyVariables), "Maximum variables exceeded");
    EXPECT_EQ(evaluator.Evaluate("v7 = 70", v), kEvalOk);
    EXPECT_EQ(evaluator.EvaluateWith("x", 1.0, "x", v), kEvalTooManyVariables);
    EXPECT_EQ(evaluator.Evaluate("v7", v), kEvalOk);
    EXPECT_EQ(v, 70.0);
}

TEST(Evaluator, EnvironmentVariablesAreReadAsDecimalsWhateverTheirCase) {
    SetEnvironment("XTEST", "2.5");
    SetEnvironment("_XTEST", "2.5");
    SetEnvironment("TL_MIXED_Case", " -1.25e2 volts");
    SetEnvironment("TL_WORDS", "not a number");
    Evaluator evaluator;
    double v = 0.0;
    EXPECT_EQ(evaluator.Evaluate("_XTEST", v), kEvalOk);
    EXPECT_EQ(v, 2.5);
    EXPECT_EQ(evaluator.Evaluate("__XTEST * 2", v), kEvalOk);
    EXPECT_EQ(v, 5.0);
    EXPECT_EQ(evaluator.Evaluate("__xtest", v), kEvalOk);
    EXPECT_EQ(v, 2.5);
    EXPECT_EQ(evaluator.Evaluate("_tl_mixed_case", v), kEvalOk);
    EXPECT_EQ(v, -125.0);
    EXPECT_EQ(evaluator.Evaluate("_TL_WORDS + 1", v), kEvalOk);
    EXPECT_EQ(v, 1.0);
    UnsetEnvironment("XTEST");
    UnsetEnvironment("_XTEST");
    EXPECT_EQ(evaluator.Evaluate("_XTEST", v), kEvalUnknownVariable);
    UnsetEnvironment("TL_MIXED_Case");
    UnsetEnvironment("TL_WORDS");
}

// Threads each set x and evaluate with it; no other thread's x may slip in
// between, and the shared table stays whole.
TEST(Evaluator, ThreadsShareTheVariablesSafely) {
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    Evaluator evaluator;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &wrong] {
            Evaluator mine;  // clears the variables: harmless while the others run
            for (int i = 0; i < 2000; ++i) {
                const double x = t * 10000.0 + i;
                double v = 0.0;
                if (mine.EvaluateWith("x", x, "x * 2 + 1", v) != kEvalOk || v != x * 2 + 1) ++wrong[size_t(t)];
            }
        });
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(wrong[size_t(t)], 0) << "thread " << t;
}

}  // namespace
}  // namespace tl::dsp
