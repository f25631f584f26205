/*
 * Evaluates one text statement to a double in a single pass, computing while it parses and
 * building no syntax tree. Evaluate and EvaluateWith take the process-wide lock, build a Parser on
 * the stack and run its Statement, which tells an assignment from an expression and descends
 * through Expression, Term, Factor and Primary to calls and lookups. Advance keeps one token of
 * lookahead for them all. Variables live in one static table, read and written only under that
 * lock, and errors travel in error_ rather than in the returned values.
 */
#include "dsp/shaping/expression_evaluator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "dsp/shaping/decimal_text.h"

#if !defined(_WIN32)
// The process environment, for matching names without regard to case (the
// Windows C library's getenv already does).
extern "C" char** environ;
#endif

namespace tl::dsp {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
// Expects lowered text: an upper-case letter is no letter here. The underscore counts, so "_home"
// is one name.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A name as the evaluator keeps it: lower case, at most 15 characters.
struct Name {
    char text[Evaluator::kMaxNameLength + 1] = {};
    size_t length = 0;

    // Cutting the length here makes names that agree in their first 15 characters one variable,
    // and leaves text its closing zero.
    static Name From(std::string_view s) {
        Name n;
        n.length = std::min(s.size(), Evaluator::kMaxNameLength);
        for (size_t i = 0; i < n.length; ++i) n.text[i] = Lower(s[i]);
        return n;
    }
    std::string_view view() const { return {text, length}; }
};

struct Variable {
    Name name;
    double value = 0.0;
    // False marks a free slot. Forgetting a variable only clears this; the old name and value stay
    // until the slot is taken again.
    bool used = false;
};

// Process-wide evaluator state.
struct Shared {
    std::mutex lock;
    Variable variables[Evaluator::kMaxVariables];
};

Shared& State() {
    static Shared shared;
    return shared;
}

Variable* FindVariable(Shared& s, std::string_view name) {
    for (Variable& v : s.variables)
        if (v.used && v.name.view() == name) return &v;
    return nullptr;
}

// Looks for the name first and for a free slot only after that, so no name takes two slots and a
// full table still accepts new values for names it holds.
int32_t StoreVariable(Shared& s, const Name& name, double value) {
    Variable* v = FindVariable(s, name.view());
    if (!v)
        for (Variable& free : s.variables)
            if (!free.used) {
                v = &free;
                break;
            }
    if (!v) return kEvalTooManyVariables;
    v->name = name;
    v->value = value;
    v->used = true;
    return kEvalOk;
}

// The text of environment variable `name`, matched without regard to case
// (an exact match first); nullptr when unset.
const char* EnvironmentText(std::string_view name) {
    if (name.empty()) return nullptr;
#if defined(_WIN32)
    // The parser passes at most 14 characters here, a 15-character name less its underscore, so
    // the zero-filled key stays terminated.
    char key[Evaluator::kMaxNameLength + 1] = {};
    std::memcpy(key, name.data(), name.size());
    return std::getenv(key);
#else
    const char* folded = nullptr;
    for (char** e = environ; e && *e; ++e) {
        const char* entry = *e;
        const char* equals = std::strchr(entry, '=');
        // Comparing lengths first keeps memcmp and the loop below inside the entry's name part:
        // "PATH=/bin" has its "=" at 4, so only four-character names go on.
        if (!equals || size_t(equals - entry) != name.size()) continue;
        if (std::memcmp(entry, name.data(), name.size()) == 0) return equals + 1;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) same = Lower(entry[i]) == Lower(name[i]);
        // Keeps the first match that differs in case but reads on, since an exact match later in
        // the list still wins.
        if (same && !folded) folded = equals + 1;
    }
    return folded;
#endif
}

struct Function {
    const char* name;
    int32_t arguments;
    double (*apply)(const double* a);
};

// Angles are in radians. Arguments outside a function's domain raise no error code: sqrt(-1)
// returns NaN as a success. sgn(0) is 1. min and max return their second argument when either is
// NaN.
const Function kFunctions[] = {
    {"sin", 1, [](const double* a) { return std::sin(a[0]); }},
    {"cos", 1, [](const double* a) { return std::cos(a[0]); }},
    {"tan", 1, [](const double* a) { return std::tan(a[0]); }},
    {"asin", 1, [](const double* a) { return std::asin(a[0]); }},
    {"acos", 1, [](const double* a) { return std::acos(a[0]); }},
    {"atan", 1, [](const double* a) { return std::atan(a[0]); }},
    {"sinh", 1, [](const double* a) { return std::sinh(a[0]); }},
    {"cosh", 1, [](const double* a) { return std::cosh(a[0]); }},
    {"tanh", 1, [](const double* a) { return std::tanh(a[0]); }},
    {"exp", 1, [](const double* a) { return std::exp(a[0]); }},
    {"log", 1, [](const double* a) { return std::log(a[0]); }},
    {"log10", 1, [](const double* a) { return std::log10(a[0]); }},
    {"sqrt", 1, [](const double* a) { return std::sqrt(a[0]); }},
    {"floor", 1, [](const double* a) { return std::floor(a[0]); }},
    {"ceil", 1, [](const double* a) { return std::ceil(a[0]); }},
    {"abs", 1, [](const double* a) { return std::fabs(a[0]); }},
    {"hypot", 2, [](const double* a) { return std::hypot(a[0], a[1]); }},
    {"deg", 1, [](const double* a) { return a[0] * 57.29577951308232; }},
    {"rad", 1, [](const double* a) { return a[0] * 0.017453292519943295; }},
    {"sgn", 1, [](const double* a) { return a[0] < 0.0 ? -1.0 : 1.0; }},
    {"min", 2, [](const double* a) { return a[0] < a[1] ? a[0] : a[1]; }},
    {"max", 2, [](const double* a) { return a[0] > a[1] ? a[0] : a[1]; }},
};

struct Constant {
    const char* name;
    double value;
};
// Lookup asks the variables first, so "e = 3" hides this e until "e =" frees the slot again.
const Constant kConstants[] = {{"pi", 3.141592653589793}, {"e", 2.718281828459045}};

// One more than the largest function takes; Call stops before a fourth value would be written past
// its array.
constexpr int32_t kMaxArguments = 3;

enum class Kind { kEnd, kNumber, kName, kDelimiter };

// Recursive descent over one statement. The text is at most 199 characters,
// which bounds the nesting depth. The first error stops everything: each
// step returns at once once error_ is set.
class Parser {
public:
    // Lowers a private copy once, so names, functions and constants can be compared exactly
    // afterwards.
    Parser(std::string_view statement, Shared& shared) : shared_(shared) {
        length_ = std::min(statement.size(), Evaluator::kMaxTextLength);
        for (size_t i = 0; i < length_; ++i) text_[i] = Lower(statement[i]);
    }

    int32_t Statement(double& result) {
        Advance();
        if (error_) return error_;
        if (kind_ == Kind::kEnd) return kEvalEmptyExpression;
        if (kind_ == Kind::kName) {
            // A leading name may be an assignment's target or the start of an expression; only the
            // token after it tells. For "a+1" the "+" is read, then position_ goes back to 1 and
            // "a" becomes the current token again. number_ and delimiter_ need no restoring, as
            // they are read only when kind_ names them.
            const size_t restart = position_;
            const Name target = name_;
            Advance();
            if (error_) return error_;
            if (IsDelimiter('=')) return Assignment(target, result);
            position_ = restart;
            name_ = target;
            kind_ = Kind::kName;
        }
        const double value = Expression();
        // The token after the expression has been read by now, so "2 3" gives 2 but "2 $" is a
        // syntax error.
        if (error_) return error_;
        result = value;
        return kEvalOk;
    }

private:
    int32_t Assignment(const Name& target, double& result) {
        Advance();
        if (error_) return error_;
        // Nothing after "=" frees the variable's slot; a name that was never set succeeds as well.
        if (kind_ == Kind::kEnd) {
            if (Variable* v = FindVariable(shared_, target.view())) v->used = false;
            result = 0.0;
            return kEvalOk;
        }
        const double value = Expression();
        if (error_) return error_;
        // Stored only after the expression succeeded: "a = a + 1" reads the old a, and a failed
        // right side leaves it as it was.
        if (const int32_t stored = StoreVariable(shared_, target, value)) return stored;
        result = value;
        return kEvalOk;
    }

    bool IsDelimiter(char c) const { return kind_ == Kind::kDelimiter && delimiter_ == c; }

    // Reads the next token; a character that starts none is error 1.
    void Advance() {
        while (position_ < length_ && (text_[position_] == ' ' || text_[position_] == '\t')) ++position_;
        if (position_ >= length_) {
            kind_ = Kind::kEnd;
            return;
        }
        const char c = text_[position_];
        if (IsDigit(c) || c == '.') {
            const size_t start = position_;
            while (position_ < length_ && (IsDigit(text_[position_]) || text_[position_] == '.')) ++position_;
            const char* unused;
            // The whole run of digits and points is one token, though ReadDecimal may use only its
            // start: "1.2.3" reads as 1.2 and a lone "." as 0. Letters end the run, so "1e5" is
            // the number 1 followed by the name e5.
            number_ = ReadDecimal(text_ + start, text_ + position_, &unused);
            kind_ = Kind::kNumber;
            return;
        }
        if (IsLetter(c)) {
            const size_t start = position_;
            while (position_ < length_ && (IsLetter(text_[position_]) || IsDigit(text_[position_]))) ++position_;
            name_ = Name::From(std::string_view(text_ + start, position_ - start));
            kind_ = Kind::kName;
            return;
        }
        if (std::strchr("%()*+,-/=^", c)) {
            ++position_;
            delimiter_ = c;
            kind_ = Kind::kDelimiter;
            return;
        }
        error_ = kEvalSyntaxError;
    }

    double Expression() {
        double value = Term();
        while (!error_ && (IsDelimiter('+') || IsDelimiter('-'))) {
            const char op = delimiter_;
            Advance();
            if (error_) return 0.0;
            const double right = Term();
            // A failed Term leaves a meaningless sum here; the loop then ends on error_ and the
            // callers drop the value.
            value = op == '+' ? value + right : value - right;
        }
        return value;
    }

    double Term() {
        double value = Factor();
        while (!error_ && (IsDelimiter('*') || IsDelimiter('/') || IsDelimiter('%'))) {
            const char op = delimiter_;
            Advance();
            if (error_) return 0.0;
            const double right = Factor();
            // Must come before the zero test: a failed Factor returns 0.0, and "1/foo" would turn
            // from an unknown variable into a division by zero.
            if (error_) return 0.0;
            if (op != '*' && right == 0.0) {
                error_ = kEvalDivisionByZero;
                return 0.0;
            }
            // fmod keeps the sign of the left side: -7 % 3 is -1.
            value = op == '*' ? value * right : op == '/' ? value / right : std::fmod(value, right);
        }
        return value;
    }

    // Reads an optional sign; -1 or 1.
    double Sign() {
        // Takes one sign only, so "--2" reaches Primary with a "-" and is a syntax error.
        if (!IsDelimiter('+') && !IsDelimiter('-')) return 1.0;
        const double sign = delimiter_ == '-' ? -1.0 : 1.0;
        Advance();
        return sign;
    }

    double Factor() {
        double sign = Sign();
        if (error_) return 0.0;
        const double base = sign * Primary();
        if (error_ || !IsDelimiter('^')) return base;
        Advance();
        if (error_) return 0.0;
        sign = Sign();
        if (error_) return 0.0;
        const double exponent = sign * Primary();
        // The sign is already in base, so "-2^0.5" is pow(-2, 0.5), a NaN with no error code.
        return error_ ? 0.0 : std::pow(base, exponent);
    }

    double Primary() {
        if (IsDelimiter('(')) {
            Advance();
            if (error_) return 0.0;
            if (IsDelimiter(')')) {
                error_ = kEvalMissingArgument;
                return 0.0;
            }
            const double value = Expression();
            if (error_) return 0.0;
            if (!IsDelimiter(')')) {
                error_ = kEvalUnbalancedParenthesis;
                return 0.0;
            }
            Advance();
            return value;
        }
        if (kind_ == Kind::kNumber) {
            const double value = number_;
            Advance();
            return value;
        }
        if (kind_ == Kind::kName) {
            // Copied because Advance overwrites name_ when another name follows, as in "x y".
            const Name name = name_;
            Advance();
            if (error_) return 0.0;
            if (IsDelimiter('(')) return Call(name);
            return Lookup(name);
        }
        // Reached at the end of the text, as in "2+", and by a delimiter that starts no value.
        error_ = kEvalSyntaxError;
        return 0.0;
    }

    double Call(const Name& name) {
        const Function* function = nullptr;
        for (const Function& f : kFunctions)
            if (name.view() == f.name) function = &f;
        // Checked before the arguments are read, so "foo(1/0)" is an unknown function, not a
        // division by zero.
        if (!function) {
            error_ = kEvalUnknownFunction;
            return 0.0;
        }
        double arguments[kMaxArguments] = {};
        int32_t count = 0;
        Advance();  // past "("
        for (;;) {
            if (error_) return 0.0;
            // Catches "sin()", and "min(1,)" on the second round, before Expression could report
            // them as plain syntax errors.
            if (IsDelimiter(',') || IsDelimiter(')')) {
                error_ = kEvalMissingArgument;
                return 0.0;
            }
            arguments[count++] = Expression();
            if (error_) return 0.0;
            if (IsDelimiter(')')) break;
            if (!IsDelimiter(',')) {
                error_ = kEvalUnbalancedParenthesis;
                return 0.0;
            }
            if (count == kMaxArguments) {
                error_ = kEvalWrongArgumentCount;
                return 0.0;
            }
            Advance();
        }
        Advance();  // past ")"
        if (error_) return 0.0;
        if (count != function->arguments) {
            error_ = kEvalWrongArgumentCount;
            return 0.0;
        }
        return function->apply(arguments);
    }

    double Lookup(const Name& name) {
        if (name.text[0] == '_') {
            // An unset environment variable ends as an unknown variable; one whose text holds no
            // number reads as 0. Exponents count here, unlike in the statement: "1e3" is 1000.
            if (const char* text = EnvironmentText(name.view().substr(1))) {
                const char* end = text + std::strlen(text);
                const char* unused;
                return ReadDecimal(text, end, &unused);
            }
        } else {
            if (const Variable* v = FindVariable(shared_, name.view())) return v->value;
            for (const Constant& c : kConstants)
                if (name.view() == c.name) return c.value;
        }
        error_ = kEvalUnknownVariable;
        return 0.0;
    }

    // The caller must hold its lock for the Parser's whole life, since lookups and stores take
    // none themselves.
    Shared& shared_;
    char text_[Evaluator::kMaxTextLength] = {};
    size_t length_ = 0;
    size_t position_ = 0;
    int32_t error_ = kEvalOk;
    Kind kind_ = Kind::kEnd;
    double number_ = 0.0;
    Name name_;
    char delimiter_ = 0;
};

}  // namespace

std::string_view EvaluatorMessage(int32_t code) {
    switch (code) {
    case kEvalSyntaxError: return "Syntax error";
    case kEvalUnbalancedParenthesis: return "Unbalanced parenthesis";
    case kEvalDivisionByZero: return "Division by zero";
    case kEvalUnknownVariable: return "Unknown variable";
    case kEvalTooManyVariables: return "Maximum variables exceeded";
    case kEvalUnknownFunction: return "Unrecognised funtion";
    case kEvalWrongArgumentCount: return "Wrong number of arguments to funtion";
    case kEvalMissingArgument: return "Missing an argument";
    case kEvalEmptyExpression: return "Empty expression";
    default: return {};
    }
}

// Instances hold nothing of their own: a new one empties the table for all the others too.
Evaluator::Evaluator() {
    Shared& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    for (Variable& v : s.variables) v = Variable{};
}

int32_t Evaluator::Evaluate(std::string_view statement, double& result) {
    Shared& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    return Parser(statement, s).Statement(result);
}

int32_t Evaluator::EvaluateWith(std::string_view name, double value, std::string_view statement, double& result) {
    Shared& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    if (const int32_t stored = StoreVariable(s, Name::From(name), value)) return stored;
    // Runs the Parser directly, since calling Evaluate would lock the same std::mutex twice. The
    // stored variable is not taken back when the statement fails.
    return Parser(statement, s).Statement(result);
}

}  // namespace tl::dsp
