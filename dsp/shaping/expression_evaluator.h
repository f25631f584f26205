// The expression evaluator of formula curves: one statement per call, either
// an expression ("5 * sin(x/pi)") or an assignment ("a = 2 * x", or "a ="
// to forget a). Texts are read lower-cased and cut to 199 characters.
//
// Grammar, with its deliberate quirks (stored formulas rely on them):
//   statement  := name "=" [expression] | expression   (trailing text ignored)
//   expression := term { ("+" | "-") term }
//   term       := factor { ("*" | "/" | "%") factor }
//   factor     := [sign] primary [ "^" [sign] primary ]
// so -2^2 is 4 (the sign binds first) and 2^3^2 is 8 (the second power is
// trailing text). A primary is a parenthesised expression, a number (digits
// and points, no exponent), a function call, a variable, a constant ("pi",
// "e"), or "_name": the environment variable name (matched without regard to
// case), read as a decimal number.
//
// Variables are process-wide, like the constants: fifty names of up to
// fifteen characters, shared by every evaluation in the process and kept
// between them. A mutex serialises evaluations, so plug-in instances on
// several threads may evaluate at once.
//
// Threads: any thread except the audio thread (evaluations lock, and may read
// the process environment).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tl::dsp {

// Result codes of an evaluation; 0 is success.
enum : int32_t {
    kEvalOk = 0,
    kEvalSyntaxError = 1,
    kEvalUnbalancedParenthesis = 2,
    kEvalDivisionByZero = 3,
    kEvalUnknownVariable = 4,
    kEvalTooManyVariables = 5,
    kEvalUnknownFunction = 6,
    kEvalWrongArgumentCount = 7,
    kEvalMissingArgument = 8,
    kEvalEmptyExpression = 9,
};

// The message shown for a result code; empty for 0 and unknown codes.
std::string_view EvaluatorMessage(int32_t code);

class Evaluator {
public:
    static constexpr int32_t kMaxVariables = 50;
    static constexpr size_t kMaxNameLength = 15;
    static constexpr size_t kMaxTextLength = 199;

    // Clears every process-wide variable.
    Evaluator();

    // Evaluates one statement. On success stores its value in result and
    // returns 0; on an error returns its code at once and leaves result
    // alone.
    int32_t Evaluate(std::string_view statement, double& result);
    // Sets variable name (lower-cased, cut to 15 characters), then evaluates
    // the statement, with no other evaluation in between. A full variable
    // table gives kEvalTooManyVariables before anything is evaluated.
    int32_t EvaluateWith(std::string_view name, double value, std::string_view statement, double& result);
};

}  // namespace tl::dsp
