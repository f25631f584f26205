/*
 * Turns a document into line-based text and builds a document back from such text. Both directions
 * share the field tables made by Describe and DescribeHeader, which pair a key with a function
 * that prints the value and one that reads it. Dumper walks the object tree and prints; Builder
 * takes the lines from Tokenize in order and creates objects as it meets them. References to other
 * objects wait until their container is complete, and border links until the whole tree is. Errors
 * travel as exceptions to the two public functions, which turn them into a message and an empty
 * result.
 */
#include "document/model/patch_text.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <type_traits>

#include "document/model/connection.h"
#include "document/model/module_classes.h"
#include "document/model/panel_objects.h"
#include "document/model/sequencer_controls.h"
#include "registry/module_registry.h"

namespace tl::doc {

namespace {

// ---------------------------------------------------------------- text pieces

struct TextError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Escapes what would break the line-based form. Tokenize cuts the text at line breaks before it
// looks at quotes, so a newline inside a text must become \n. Other control bytes and 0x7F become
// \x and two digits, as byte 1 gives \x01; bytes from 0x80 up pass unchanged, so UTF-8 text stays
// readable.
std::string Quote(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02x", c);
                    out += buf;
                } else {
                    out += char(c);
                }
        }
    }
    return out + "\"";
}

// An empty list becomes "-", since an empty string would leave no token on the line; Cursor::Bytes
// turns "-" back into no bytes. The byte 0x3F gives "3f".
std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out.empty() ? "-" : out;
}

std::string Num(int64_t v) { return std::to_string(v); }
// Seventeen significant digits are enough for a finite double to read back as the same value; nine
// do the same for a float below.
std::string Num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}
std::string Num(float v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", double(v));
    return buf;
}
std::string RectText(const Rect& r) {
    return Num(int64_t(r.left)) + " " + Num(int64_t(r.top)) + " " + Num(int64_t(r.right)) + " " + Num(int64_t(r.bottom));
}

struct Token {
    bool quoted = false;
    // Joins the parts of a reference: "Osc"#2 makes the text Osc and a glued word #2. The first
    // token of a line is not glued.
    bool glued = false;  // no blank before it
    std::string text;
};

struct Line {
    int number = 0;
    std::vector<Token> tokens;
};

// Cuts the text into lines and those into words and quoted texts. A carriage return outside quotes
// counts as a blank, so both common line endings work. The error for a missing closing quote
// carries the line number, since a quoted text cannot run on into the next line.
std::vector<Line> Tokenize(std::string_view text) {
    std::vector<Line> lines;
    int number = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        ++number;
        Line line{number, {}};
        size_t i = 0;
        bool blank_before = true;
        while (i < raw.size()) {
            char c = raw[i];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
                blank_before = true;
                continue;
            }
            // A # opens a comment after a blank or at the start of the line, unless a digit
            // follows: in "Osc" # lead the rest is dropped, while "Osc"#2 and a separate #2 stay
            // tokens.
            if (c == '#' && blank_before && (i + 1 >= raw.size() || !std::isdigit(static_cast<unsigned char>(raw[i + 1]))))
                break;  // a comment
            // Either branch takes at least one character, so the loop moves on. A star ends a word
            // only when something stands before it: 2.5*128 gives 2.5 and the glued *128, and the
            // second pass, which begins at the star, takes it as its first character.
            Token t;
            t.glued = !blank_before && !line.tokens.empty();
            if (c == '"') {
                t.quoted = true;
                ++i;
                for (;;) {
                    if (i >= raw.size()) throw TextError("line " + std::to_string(number) + ": unterminated text");
                    char d = raw[i++];
                    if (d == '"') break;
                    if (d != '\\') {
                        t.text += d;
                        continue;
                    }
                    if (i >= raw.size()) throw TextError("line " + std::to_string(number) + ": unterminated text");
                    char e = raw[i++];
                    if (e == 'n') t.text += '\n';
                    else if (e == 'r') t.text += '\r';
                    else if (e == 't') t.text += '\t';
                    else if (e == 'x' && i + 2 <= raw.size()) {
                        t.text += char(std::strtol(std::string(raw.substr(i, 2)).c_str(), nullptr, 16));
                        i += 2;
                    } else t.text += e;
                }
            } else {
                // A repeat count ("2.5*128") is a token of its own, glued to the value.
                while (i < raw.size() && raw[i] != ' ' && raw[i] != '\t' && raw[i] != '\r' && raw[i] != '"' &&
                       !(raw[i] == '*' && !t.text.empty()))
                    t.text += raw[i++];
            }
            line.tokens.push_back(std::move(t));
            blank_before = false;
        }
        if (!line.tokens.empty()) lines.push_back(std::move(line));
        pos = end + 1;
    }
    return lines;
}

// The tokens of one line, taken in order.
class Cursor {
public:
    // Keeps a reference to the line, not a copy, so the line must outlive the cursor; work put off
    // until later therefore stores its own copy of the line. A first of 1 skips the leading
    // keyword.
    Cursor(const Line& line, size_t first) : line_(line), next_(first) {}
    [[noreturn]] void Fail(const std::string& what) const {
        throw TextError("line " + std::to_string(line_.number) + ": " + what);
    }
    bool AtEnd() const { return next_ >= line_.tokens.size(); }
    const Token& Peek() const {
        if (AtEnd()) Fail("more values expected");
        return line_.tokens[next_];
    }
    const Token& Take() {
        const Token& t = Peek();
        ++next_;
        return t;
    }
    std::string Word() {
        const Token& t = Take();
        if (t.quoted) Fail("a word was expected, not a text");
        return t.text;
    }
    std::string Text() {
        const Token& t = Take();
        if (!t.quoted) Fail("a quoted text was expected, not " + t.text);
        return t.text;
    }
    // Takes a number within lo..hi, both included. A value too large for long long comes back from
    // strtoll as the type's limit, which lies outside the ranges the callers pass, so it fails the
    // range test too. The test of end refuses trailing characters, as in 12x; 010 is ten and 0x10
    // sixteen.
    int64_t Integer(int64_t lo, int64_t hi) {
        std::string w = Word();
        char* end = nullptr;
        // Decimal, or hexadecimal after 0x; a leading zero is not octal.
        bool hex = w.rfind("0x", 0) == 0 || w.rfind("-0x", 0) == 0;
        long long v = std::strtoll(w.c_str(), &end, hex ? 16 : 10);
        if (w.empty() || *end != 0 || v < lo || v > hi) Fail("'" + w + "' is not a number in " + Num(lo) + ".." + Num(hi));
        return v;
    }
    int32_t Int() { return int32_t(Integer(INT32_MIN, INT32_MAX)); }
    uint32_t UInt() { return uint32_t(Integer(0, UINT32_MAX)); }
    double Double() {
        std::string w = Word();
        char* end = nullptr;
        double v = std::strtod(w.c_str(), &end);
        if (w.empty() || *end != 0) Fail("'" + w + "' is not a number");
        return v;
    }
    float Float() {
        // Read straight as a float: going through a double would round twice and could give a
        // neighbouring value.
        std::string w = Word();
        char* end = nullptr;
        float v = std::strtof(w.c_str(), &end);
        if (w.empty() || *end != 0) Fail("'" + w + "' is not a number");
        return v;
    }
    Rect ReadRect() {
        Rect r;
        r.left = Int(), r.top = Int(), r.right = Int(), r.bottom = Int();
        return r;
    }
    // Takes one word, two digits for a byte, so 3f00 gives the bytes 0x3F and 0x00; an odd number
    // of digits is refused because it would leave the last byte half given.
    std::vector<uint8_t> Bytes() {
        std::string w = Word();
        std::vector<uint8_t> out;
        if (w == "-") return out;
        if (w.size() % 2) Fail("hexadecimal bytes come in pairs");
        for (size_t i = 0; i < w.size(); i += 2) {
            char* end = nullptr;
            std::string pair = w.substr(i, 2);
            long v = std::strtol(pair.c_str(), &end, 16);
            if (*end != 0) Fail("'" + pair + "' is not a hexadecimal byte");
            out.push_back(uint8_t(v));
        }
        return out;
    }
    // A repeat count glued to the previous value: "*128".
    size_t Repeat() {
        // Answers 1 when no count follows. The star must be glued and outside quotes, so "a"*3
        // means three texts, while "a" "*3" is two different ones. Counts from 1 to 1000000 pass
        // here; ReadRuns applies the limit of the field.
        if (AtEnd() || !line_.tokens[next_].glued || line_.tokens[next_].quoted ||
            line_.tokens[next_].text.empty() || line_.tokens[next_].text[0] != '*')
            return 1;
        std::string w = Word().substr(1);
        char* end = nullptr;
        long v = std::strtol(w.c_str(), &end, 10);
        if (w.empty() || *end != 0 || v < 1 || v > 1000000) Fail("bad repeat count *" + w);
        return size_t(v);
    }
    void End() const {
        if (!AtEnd()) Fail("unexpected '" + line_.tokens[next_].text + "'");
    }
    const Line& line() const { return line_; }

private:
    const Line& line_;
    size_t next_;
};

// Equal for runs: the same bits, so a NaN (equal to nothing) still ends its
// run.
template <class T>
bool SameForRuns(const T& a, const T& b) {
    // Comparing bits also keeps 0.0 and -0.0 apart, which == calls equal, so the sign of a zero is
    // not lost inside a run.
    if constexpr (std::is_floating_point_v<T>)
        return std::memcmp(&a, &b, sizeof a) == 0;
    else
        return a == b;
}

// Runs of equal values written as value*count.
template <class T, class F>
std::string Runs(const std::vector<T>& values, F format) {
    // The values 5 5 5 7 become 5*3 7. j starts one past i, so a run has at least one value and
    // the loop moves on; an empty list gives an empty string.
    std::string out;
    for (size_t i = 0; i < values.size();) {
        size_t j = i + 1;
        while (j < values.size() && SameForRuns(values[j], values[i])) ++j;
        if (!out.empty()) out += ' ';
        out += format(values[i]);
        if (j - i > 1) out += "*" + std::to_string(j - i);
        i = j;
    }
    return out;
}

// Undoes Runs. It reads to the end of the line, so the list must be the last thing there. The
// limit is tested before the values are inserted, so a large repeat count fails without first
// filling memory.
template <class T, class F>
std::vector<T> ReadRuns(Cursor& c, F read, size_t limit) {
    std::vector<T> out;
    while (!c.AtEnd()) {
        T v = read();
        size_t n = c.Repeat();
        if (out.size() + n > limit) c.Fail("more than " + std::to_string(limit) + " values");
        out.insert(out.end(), n, v);
    }
    return out;
}

// ---------------------------------------------------------------- fields

// One named field: the values it prints (nothing when it has its default)
// and how it reads them back.
struct Field {
    // The first word of the line. Builder keeps one entry per key for an object, so two fields of
    // the same object must not share a key.
    std::string key;
    std::function<std::vector<std::string>()> dump;
    // Called once for a line with this key, with the key already taken. It must use up the line,
    // since ApplyField refuses what is left.
    std::function<void(Cursor&)> parse;
};
using Fields = std::vector<Field>;

// Makes a field that reads and writes ref directly, so the object must outlive the table. A value
// equal to def is not printed, and building then leaves the new object as it is: def must be the
// value a newly created object has, or the field would come back changed.
template <class T, class ToText, class FromCursor>
void Add(Fields& f, std::string key, T& ref, T def, ToText to_text, FromCursor from) {
    f.push_back({std::move(key),
                 [&ref, def, to_text] { return ref == def ? std::vector<std::string>{} : std::vector<std::string>{to_text(ref)}; },
                 [&ref, from](Cursor& c) { ref = from(c); }});
}
void AddInt(Fields& f, std::string key, int32_t& ref, int32_t def = 0) {
    Add(f, std::move(key), ref, def, [](int32_t v) { return Num(int64_t(v)); }, [](Cursor& c) { return c.Int(); });
}
void AddBool(Fields& f, std::string key, bool& ref, bool def) {
    Add(f, std::move(key), ref, def, [](bool v) { return std::string(v ? "yes" : "no"); }, [](Cursor& c) {
        std::string w = c.Word();
        if (w != "yes" && w != "no") c.Fail("yes or no expected");
        return w == "yes";
    });
}
void AddText(Fields& f, std::string key, std::string& ref, std::string def = {}) {
    Add(f, std::move(key), ref, std::move(def), [](const std::string& v) { return Quote(v); },
        [](Cursor& c) { return c.Text(); });
}
void AddRect(Fields& f, std::string key, Rect& ref, Rect def = {}) {
    Add(f, std::move(key), ref, def, RectText, [](Cursor& c) { return c.ReadRect(); });
}
void AddPoint(Fields& f, std::string key, PointPair& ref) {
    Add(f, std::move(key), ref, PointPair{}, [](PointPair p) { return Num(int64_t(p.x)) + " " + Num(int64_t(p.y)); },
        [](Cursor& c) {
            PointPair p;
            p.x = c.Int(), p.y = c.Int();
            return p;
        });
}
void AddBytes(Fields& f, std::string key, std::vector<uint8_t>& ref) {
    Add(f, std::move(key), ref, std::vector<uint8_t>{}, Hex, [](Cursor& c) { return c.Bytes(); });
}
void AddInts(Fields& f, std::string key, std::vector<int32_t>& ref, std::vector<int32_t> def, size_t limit) {
    Add(f, std::move(key), ref, std::move(def), [](const std::vector<int32_t>& v) {
            return Runs(v, [](int32_t x) { return Num(int64_t(x)); });
        },
        [limit](Cursor& c) { return ReadRuns<int32_t>(c, [&] { return c.Int(); }, limit); });
}
// A field reached through accessors.
void AddCustom(Fields& f, std::string key, std::function<std::vector<std::string>()> dump,
               std::function<void(Cursor&)> parse) {
    f.push_back({std::move(key), std::move(dump), std::move(parse)});
}

// ---------------------------------------------------------------- references

std::string Label(const CDocOb& ob) {
    // ObjectBlock stores the label the same way on building. An object of another class, such as a
    // control_ob, has the empty label, so several of them in one container are told apart by their
    // number alone.
    if (auto* m = dynamic_cast<const CUG*>(&ob)) return m->title();
    if (auto* p = dynamic_cast<const CPanelBox2*>(&ob)) return p->caption;
    if (auto* p = dynamic_cast<const CTabBox*>(&ob)) return p->caption;
    if (auto* p = dynamic_cast<const CPortal*>(&ob)) return p->caption;
    return {};
}

// "Label", or "Label"#k for the k-th child with that label.
std::string ChildRef(const CContainer& c, const CDocOb& child) {
    std::string label = Label(child);
    // Counts the children with this label up to and including the child itself. The second "Osc"
    // gets "Osc"#2 and the first plain "Osc". Connections are passed over here and in ResolveRef;
    // both must count alike or a reference would find another object.
    int k = 0;
    for (const auto& other : c.children()) {
        if (other->is_connection()) continue;
        if (Label(*other) == label) ++k;
        if (other.get() == &child) break;
    }
    return Quote(label) + (k > 1 ? "#" + std::to_string(k) : "");
}

std::string PlugRef(const CPlug2& plug) {
    const CUG& m = *plug.owner();
    std::string name = plug.name();
    // The name serves only when FindPlug leads back to this very plug. For an unnamed plug, or one
    // hidden behind another of the same name, the position is used instead. It counts from 0, so
    // the third plug is .#2, whereas children are numbered from 1.
    if (!name.empty() && m.FindPlug(name) == &plug) return "." + Quote(name);
    for (size_t i = 0; i < m.plugs().size(); ++i)
        if (m.plugs()[i].get() == &plug) return ".#" + std::to_string(i);
    return ".#?";
}

// Names an object or a plug as seen from container c. The target must be a direct child of c or a
// plug of one; anything else, null included, throws and so ends the whole dump with an error.
std::string RefTo(const CContainer& c, const archive::Serializable* target) {
    if (auto* ob = dynamic_cast<const CDocOb*>(target); ob && ob->parent() == &c) return ChildRef(c, *ob);
    if (auto* plug = dynamic_cast<const CPlug2*>(target); plug && plug->owner() && plug->owner()->parent() == &c)
        return ChildRef(c, *plug->owner()) + PlugRef(*plug);
    throw TextError("a reference leads outside its container");
}

// Reads "Label"[#k][."plug" | .#n] and finds it among the container's children.
archive::Serializable* ResolveRef(Cursor& cur, const CContainer& c, bool want_plug) {
    std::string label = cur.Text();
    int k = 1;
    std::string rest;
    // The parts arrive as glued tokens: "Osc"#2."Out" gives Osc, then #2. and then Out, while
    // "Osc"#2.#3 gives Osc and the single word #2.#3. A word after a blank belongs to whatever
    // follows the reference and is left alone.
    if (!cur.AtEnd() && cur.Peek().glued && !cur.Peek().quoted) rest = cur.Word();
    if (!rest.empty() && rest[0] == '#') {
        size_t dot = rest.find('.');
        // For #2.#3 the dot is at 2, so one character after the # is converted and k is 2; rest
        // becomes .#3. Text that does not start with a number gives 0, which no child matches, so
        // the reference is refused below.
        k = std::atoi(rest.substr(1, dot == std::string::npos ? std::string::npos : dot - 1).c_str());
        rest = dot == std::string::npos ? std::string() : rest.substr(dot);
    }
    CDocOb* child = nullptr;
    int seen = 0;
    for (const auto& other : c.children()) {
        if (other->is_connection() || Label(*other) != label) continue;
        if (++seen == k) {
            child = other.get();
            break;
        }
    }
    if (child == nullptr) cur.Fail("no object " + Quote(label) + (k > 1 ? "#" + std::to_string(k) : "") + " here");
    if (rest.empty()) {
        if (want_plug) cur.Fail("a plug of " + Quote(label) + " was expected");
        return child;
    }
    auto* module = dynamic_cast<CUG*>(child);
    if (module == nullptr) cur.Fail(Quote(label) + " has no plugs");
    if (rest == ".") {
        std::string name = cur.Text();
        CPlug2* plug = module->FindPlug(name);
        if (plug == nullptr) cur.Fail(Quote(label) + " has no plug " + Quote(name));
        return plug;
    }
    if (rest.size() > 2 && rest.compare(0, 2, ".#") == 0) {
        // A negative number turns into a huge size_t and fails the range test.
        size_t i = size_t(std::atoi(rest.c_str() + 2));
        if (i >= module->plugs().size()) cur.Fail(Quote(label) + " has no plug " + rest);
        return module->plugs()[i].get();
    }
    cur.Fail("bad reference " + rest);
}

// ---------------------------------------------------------------- object fields

// Work the builder does once a container's children all exist.
using Deferred = std::vector<std::function<void()>>;

void DescribeControl(CControl& c, Fields& f) {
    AddCustom(f, "id", [&c] { return c.has_identifier() ? std::vector<std::string>{Num(int64_t(c.identifier()))} : std::vector<std::string>{}; },
              [&c](Cursor& cur) { c.set_identifier(cur.Int()); });
    AddCustom(f, "hint", [&c] { return c.hint().empty() ? std::vector<std::string>{} : std::vector<std::string>{Quote(c.hint())}; },
              [&c](Cursor& cur) { c.set_hint(cur.Text()); });
    AddCustom(f, "panel-rect",
              [&c] { return c.panel_rect() == Rect{0, 0, 10, 10} ? std::vector<std::string>{} : std::vector<std::string>{RectText(c.panel_rect())}; },
              [&c](Cursor& cur) { c.set_panel_rect(cur.ReadRect()); });
    // Taken once for the whole table: both printing and reading below work with n values, so the
    // program count must not change while the table is in use.
    size_t n = size_t(c.program_count());
    // Every value array that is not all default; the class's own always.
    auto doubles = [&c, n] {
        std::vector<double> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = c.double_value(int(i));
        return v;
    };
    auto ints = [&c, n] {
        std::vector<int32_t> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = c.int_value(int(i));
        return v;
    };
    auto texts = [&c, n] {
        std::vector<std::string> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = c.text_value(int(i));
        return v;
    };
    AddCustom(f, "doubles", [&c, doubles, n] {
            auto v = doubles();
            // The array of the control's own value type is printed even if it is all zeros; the
            // other two show up when some value in them differs from the default. With no programs
            // there is nothing to print.
            if (n == 0 || (c.value_type() != CControl::kDouble && v == std::vector<double>(n))) return std::vector<std::string>{};
            return std::vector<std::string>{Runs(v, [](double x) { return Num(x); })};
        },
        [&c, n](Cursor& cur) {
            auto v = ReadRuns<double>(cur, [&] { return cur.Double(); }, n);
            // ReadRuns has refused more than n values; fewer are refused here, before the first
            // one is stored, so no program is left without a value. With n = 128 the line doubles
            // 0.5*128 fills them all.
            if (v.size() != n) cur.Fail("expected " + std::to_string(n) + " values");
            for (size_t i = 0; i < n; ++i) c.set_double_value(int(i), v[i]);
        });
    AddCustom(f, "ints", [&c, ints, n] {
            auto v = ints();
            if (n == 0 || (c.value_type() != CControl::kInteger && v == std::vector<int32_t>(n))) return std::vector<std::string>{};
            return std::vector<std::string>{Runs(v, [](int32_t x) { return Num(int64_t(x)); })};
        },
        [&c, n](Cursor& cur) {
            auto v = ReadRuns<int32_t>(cur, [&] { return cur.Int(); }, n);
            if (v.size() != n) cur.Fail("expected " + std::to_string(n) + " values");
            for (size_t i = 0; i < n; ++i) c.set_int_value(int(i), v[i]);
        });
    AddCustom(f, "texts", [&c, texts, n] {
            auto v = texts();
            if (n == 0 || (c.value_type() != CControl::kText && v == std::vector<std::string>(n))) return std::vector<std::string>{};
            return std::vector<std::string>{Runs(v, [](const std::string& x) { return Quote(x); })};
        },
        [&c, n](Cursor& cur) {
            auto v = ReadRuns<std::string>(cur, [&] { return cur.Text(); }, n);
            if (v.size() != n) cur.Fail("expected " + std::to_string(n) + " values");
            for (size_t i = 0; i < n; ++i) c.set_text_value(int(i), v[i]);
        });
}

// Written without blanks, so a step is a single word to the tokenizer, such as 60,100,0,0,slide.
std::string StepText(const SequencerStep& s) {
    return Num(int64_t(s.note)) + "," + Num(int64_t(s.velocity)) + "," + Num(int64_t(s.modulation)) + "," +
           Num(int64_t(s.fourth)) + (s.slide ? ",slide" : "");
}

SequencerStep ReadStep(Cursor& cur) {
    std::string w = cur.Word();
    SequencerStep s;
    int32_t v[4] = {};
    char slide[8] = {};
    // sscanf counts the parts it filled: 60,100,0,0 gives 4, and with ,slide 5, which sets the
    // flag. The width in %5s keeps a longer word within the 8-byte buffer.
    int got = std::sscanf(w.c_str(), "%" SCNd32 ",%" SCNd32 ",%" SCNd32 ",%" SCNd32 ",%5s", &v[0], &v[1], &v[2], &v[3], slide);
    if (got < 4 || (got == 5 && std::string(slide) != "slide")) cur.Fail("a step is note,velocity,modulation,fourth[,slide]");
    s.note = v[0], s.velocity = v[1], s.modulation = v[2], s.fourth = v[3], s.slide = got == 5;
    return s;
}

void DescribePatterns(CPattSeq& seq, Fields& f) {
    f.push_back({"tempo", [&seq] { return seq.tempo == 120.0f ? std::vector<std::string>{} : std::vector<std::string>{Num(seq.tempo)}; },
                 [&seq](Cursor& c) { seq.tempo = c.Float(); }});
    AddBool(f, "song-mode", seq.song_mode, false);
    f.push_back({"song", [&seq] {
                     std::vector<int32_t> v(seq.song.begin(), seq.song.end());
                     return std::vector<std::string>{Runs(v, [](int32_t x) { return Num(int64_t(x)); })};
                 },
                 [&seq](Cursor& c) {
                     auto v = ReadRuns<int32_t>(c, [&] { return c.Int(); }, kSongLength);
                     if (v.size() != size_t(kSongLength)) c.Fail("a song has 100 bars");
                     std::copy(v.begin(), v.end(), seq.song.begin());
                 }});
    AddInt(f, "current-pattern", seq.current_pattern, -1);
    AddRect(f, "old-rect", seq.old_rect);
    if (auto* drums = dynamic_cast<CDrumSeq*>(&seq)) {
        AddCustom(f, "pattern", [drums] {
                std::vector<std::string> lines;
                // A pattern of 16 steps with no mask set is taken as untouched and left out;
                // otherwise the line gives its index, its step count and one mask per step. A
                // pattern with 2 steps is printed even if both masks are 0, as 3 2 0x0 0x0 for
                // index 3.
                for (int p = 0; p < kPatternCount; ++p) {
                    int32_t k = drums->step_counts[size_t(p)];
                    bool plain = k == 16;
                    std::string line = Num(int64_t(p)) + " " + Num(int64_t(k));
                    for (int32_t s = 0; s < k; ++s) {
                        uint32_t mask = drums->masks[size_t(p)][size_t(s)];
                        plain = plain && mask == 0;
                        char buf[16];
                        std::snprintf(buf, sizeof buf, " 0x%" PRIx32, mask);
                        line += buf;
                    }
                    if (!plain) lines.push_back(line);
                }
                return lines;
            },
            [drums](Cursor& c) {
                int32_t p = int32_t(c.Integer(0, kPatternCount - 1));
                // The count is checked before it is stored, because it bounds the loop here and
                // the one that prints the pattern. Steps beyond it keep what they had.
                int32_t k = int32_t(c.Integer(0, kMaxSteps));
                drums->step_counts[size_t(p)] = k;
                for (int32_t s = 0; s < k; ++s) drums->masks[size_t(p)][size_t(s)] = c.UInt();
            });
    }
    if (auto* steps = dynamic_cast<CStepSeq2*>(&seq)) {
        AddCustom(f, "pattern", [steps] {
                std::vector<std::string> lines;
                for (int p = 0; p < kPatternCount; ++p) {
                    int32_t k = steps->step_counts[size_t(p)];
                    bool plain = k == 16;
                    std::string line = Num(int64_t(p)) + " " + Num(int64_t(k));
                    for (int32_t s = 0; s < k; ++s) {
                        const SequencerStep& step = steps->steps[size_t(p)][size_t(s)];
                        plain = plain && StepText(step) == StepText(SequencerStep{});
                        line += " " + StepText(step);
                    }
                    if (!plain) lines.push_back(line);
                }
                return lines;
            },
            [steps](Cursor& c) {
                int32_t p = int32_t(c.Integer(0, kPatternCount - 1));
                int32_t k = int32_t(c.Integer(0, kMaxSteps));
                steps->step_counts[size_t(p)] = k;
                for (int32_t s = 0; s < k; ++s) steps->steps[size_t(p)][size_t(s)] = ReadStep(c);
            });
    }
}

void DescribeHostedPlugin(Ctl_VST_Plugin& vst, Fields& f) {
    // While a plug-in is attached the stored fields may be behind it, so they are brought up to
    // date before the fields below look at them. This means that a mere dump can change the stored
    // fields of the module.
    vst.SyncStoredState();
    AddText(f, "library", vst.library);
    AddInt(f, "unique-id", vst.unique_id);
    AddBool(f, "chunks", vst.programs_are_chunks, false);
    AddInt(f, "parameters", vst.parameter_count);
    AddInt(f, "current-program", vst.current_program);
    AddBytes(f, "bank-chunk", vst.bank_chunk);
    AddCustom(f, "program", [&vst] {
            std::vector<std::string> lines;
            for (const auto& p : vst.programs) {
                // A program line is the name, then optionally the word chunk and its bytes, then
                // the parameters: "Lead" chunk 0aff 0.5 1. The order of the lines is the order of
                // the programs, since they carry no index.
                std::string line = Quote(p.name);
                if (!p.chunk.empty()) line += " chunk " + Hex(p.chunk);
                for (float v : p.parameters) line += " " + Num(v);
                lines.push_back(line);
            }
            return lines;
        },
        [&vst](Cursor& c) {
            Ctl_VST_Plugin::Program p;
            p.name = c.Text();
            if (!c.AtEnd() && c.Peek().text == "chunk") {
                c.Word();
                p.chunk = c.Bytes();
            }
            while (!c.AtEnd()) p.parameters.push_back(c.Float());
            vst.programs.push_back(std::move(p));
        });
    AddInts(f, "midi", vst.midi_slots, {}, 1u << 20);
    AddInts(f, "old-values", vst.old_values, {}, 1u << 20);
    AddRect(f, "old-rect", vst.old_rect);
    AddInt(f, "old-pair-a", vst.old_pair[0]);
    AddInt(f, "old-pair-b", vst.old_pair[1]);
}

void DescribeOldStepSequencer(CStepSeq& seq, Fields& f) {
    AddRect(f, "rect", seq.rect);
    AddInt(f, "setting", seq.setting);
    AddInt(f, "song-mode", seq.song_mode);
    AddInts(f, "song", seq.song, {}, kSongLength);
    // Unlike the patterns of CDrumSeq and CStepSeq2, these carry no index, so all of them are
    // printed, empty ones too, and reading appends them in order.
    AddCustom(f, "pattern", [&seq] {
            std::vector<std::string> lines;
            for (const auto& pattern : seq.patterns) {
                std::string line = Num(int64_t(pattern.size()));
                for (const auto& s : pattern) line += " " + StepText(s);
                lines.push_back(line);
            }
            return lines;
        },
        [&seq](Cursor& c) {
            if (seq.patterns.size() >= size_t(kPatternCount)) c.Fail("at most 32 patterns");
            int32_t k = int32_t(c.Integer(0, kMaxSteps));
            std::vector<SequencerStep> pattern;
            for (int32_t s = 0; s < k; ++s) pattern.push_back(ReadStep(c));
            seq.patterns.push_back(std::move(pattern));
        });
}

// The fields of any document object other than its plugs, children and
// connections. References wait in `deferred` until the container is whole.
Fields Describe(CDocOb& ob, Deferred* deferred) {
    // The class tests do not exclude one another: a control_group_ob passes two of them and gets
    // the fields of control_ob followed by its own. deferred is null when dumping, which works
    // because only the parse functions use it and a dump calls none of them.
    Fields f;
    AddCustom(f, "type", [&ob] { return std::vector<std::string>{Quote(ob.type_id())}; },
              [&ob](Cursor& c) { ob.set_type_id(c.Text()); });
    if (auto* m = dynamic_cast<CUG*>(&ob)) {
        AddCustom(f, "muted", [m] { return m->muted_word() ? std::vector<std::string>{Num(int64_t(m->muted_word()))} : std::vector<std::string>{}; },
                  [m](Cursor& c) { m->set_muted_word(uint16_t(c.Integer(0, 0xFFFF))); });
        AddCustom(f, "structure-rect",
                  [m] { return m->structure_rect() == Rect{0, 0, 20, 20} ? std::vector<std::string>{} : std::vector<std::string>{RectText(m->structure_rect())}; },
                  [m](Cursor& c) { m->set_structure_rect(c.ReadRect()); });
    }
    if (auto* c = dynamic_cast<CContainer*>(&ob)) {
        AddRect(f, "panel-window", c->panel_window_rect, {30, 30, 530, 330});
        AddRect(f, "structure-window", c->structure_window_rect, {0, 0, 500, 400});
        AddPoint(f, "panel-scroll", c->panel_scroll);
        AddPoint(f, "structure-scroll", c->structure_scroll);
        AddInt(f, "views", c->shown_in_views);
        AddCustom(f, "skin", [c] { return c->skin_name() == "default" ? std::vector<std::string>{} : std::vector<std::string>{Quote(c->skin_name())}; },
                  [c](Cursor& cur) { c->set_skin_name(cur.Text()); });
        AddCustom(f, "current-program", [c] { return c->current_program() ? std::vector<std::string>{Num(int64_t(c->current_program()))} : std::vector<std::string>{}; },
                  [c](Cursor& cur) { c->set_current_program(int32_t(cur.Integer(0, kProgramCount - 1))); });
        AddCustom(f, "program", [c] {
                std::vector<std::string> lines;
                // Names still at their numbered default are left out. Indexes count from 0 and the
                // default names from 1, so index 4 is skipped while it is called Patch 5.
                for (int i = 0; i < kProgramCount; ++i)
                    if (c->program_name(i) != "Patch " + std::to_string(i + 1))
                        lines.push_back(Num(int64_t(i)) + " " + Quote(c->program_name(i)));
                return lines;
            },
            [c](Cursor& cur) {
                int i = int(cur.Integer(0, kProgramCount - 1));
                c->set_program_name(i, cur.Text());
            });
    }
    if (auto* control = dynamic_cast<CControl*>(&ob)) DescribeControl(*control, f);
    if (auto* drawing = dynamic_cast<Ctl_SelfDrawing*>(&ob)) {
        int32_t* unused = drawing->unused_fields();
        AddInt(f, "unused-a", unused[0]);
        AddInt(f, "unused-b", unused[1]);
    }
    if (auto* seq = dynamic_cast<CPattSeq*>(&ob)) DescribePatterns(*seq, f);
    if (auto* seq = dynamic_cast<CStepSeq*>(&ob)) DescribeOldStepSequencer(*seq, f);
    if (auto* m = dynamic_cast<ModuleWithRect*>(&ob)) AddRect(f, "rect", m->rect);
    if (auto* p = dynamic_cast<CPlugin*>(&ob)) AddText(f, "plugin-id", p->plugin_id);
    if (auto* sel = dynamic_cast<Ctl_PatchSel*>(&ob)) {
        AddCustom(f, "old-value", [sel] {
                if (!sel->old_value()) return std::vector<std::string>{};
                return std::vector<std::string>{Num(int64_t(sel->old_value()->int_value(0))) + " " + RectText(sel->old_value()->panel_rect())};
            },
            [sel](Cursor& c) {
                auto& v = sel->mutable_old_value();
                v.set_int_value(0, c.Int());
                v.set_panel_rect(c.ReadRect());
            });
    }
    if (auto* vst = dynamic_cast<Ctl_VST_Plugin*>(&ob)) DescribeHostedPlugin(*vst, f);
    if (auto* box = dynamic_cast<CPanelBox2*>(&ob)) AddRect(f, "panel-rect", box->panel_rect);
    if (auto* portal = dynamic_cast<CPortal*>(&ob)) {
        AddRect(f, "panel-rect", portal->panel_rect);
        AddInt(f, "mode", portal->mode, 3);
    }
    if (auto* tabs = dynamic_cast<CTabBox*>(&ob)) {
        AddRect(f, "panel-rect", tabs->panel_rect);
        AddCustom(f, "page", [tabs] {
                std::vector<std::string> lines;
                for (const auto& p : tabs->pages) lines.push_back(RefTo(*tabs->parent(), p.object) + " " + Num(int64_t(p.page)));
                return lines;
            },
            [tabs, deferred](Cursor& c) {
                // The page may name an object further down in the container, and this tab box
                // itself joins the container only after its block ends. The work is therefore
                // stored with its own copy of the line, and Cursor(copy, 1) later starts after the
                // key. The tokens are then used up here so that ApplyField finds the line
                // finished.
                Line copy = c.line();
                deferred->push_back([tabs, copy] {
                    Cursor cur(copy, 1);
                    auto* target = dynamic_cast<CDocOb*>(ResolveRef(cur, *tabs->parent(), false));
                    tabs->pages.push_back({target, cur.Int()});
                    cur.End();
                });
                while (!c.AtEnd()) c.Take();
            });
    }
    if (auto* control = dynamic_cast<control_ob*>(&ob)) {
        AddRect(f, "panel-rect", control->panel_rect);
        AddInt(f, "setting", control->setting);
        AddCustom(f, "bind", [control] {
                std::vector<std::string> lines;
                for (const auto& b : control->bindings)
                    lines.push_back(RefTo(*control->parent(), b.object) + " " + Num(int64_t(b.values[0])) + " " +
                                    Num(int64_t(b.values[1])) + " " + Num(int64_t(b.values[2])));
                return lines;
            },
            [control, deferred](Cursor& c) {
                Line copy = c.line();
                deferred->push_back([control, copy] {
                    Cursor cur(copy, 1);
                    control_ob::Binding b{ResolveRef(cur, *control->parent(), false), {}};
                    for (int32_t& v : b.values) v = cur.Int();
                    cur.End();
                    control->bindings.push_back(b);
                });
                while (!c.AtEnd()) c.Take();
            });
    }
    if (auto* group = dynamic_cast<control_group_ob*>(&ob)) {
        AddCustom(f, "member", [group] {
                std::vector<std::string> lines;
                for (const auto* m : group->members) lines.push_back(RefTo(*group->parent(), m));
                return lines;
            },
            [group, deferred](Cursor& c) {
                Line copy = c.line();
                deferred->push_back([group, copy] {
                    Cursor cur(copy, 1);
                    group->members.push_back(ResolveRef(cur, *group->parent(), false));
                    cur.End();
                });
                while (!c.AtEnd()) c.Take();
            });
    }
    return f;
}

// Takes a header that can be changed because the parse functions write into it; a dump hands over
// a copy. The defaults given here must be those of a new DocumentHeader, 16 for the program count
// among them, because a text without the line leaves the new header's value in place.
Fields DescribeHeader(DocumentHeader& h) {
    Fields f;
    AddText(f, "editor-text", h.editor_text);
    AddBool(f, "editor-flag-a", h.editor_flag_a, false);
    AddBool(f, "editor-flag-b", h.editor_flag_b, true);
    AddBool(f, "hosted-plugin-option", h.hosted_plugin_option, false);
    AddText(f, "unique-id", h.unique_id);
    AddText(f, "library-name", h.library_name);
    AddBool(f, "flag-c", h.flag_c, false);
    AddText(f, "information", h.information_text);
    AddBool(f, "can-mono", h.can_mono, true);
    AddPoint(f, "panel-size", h.panel_size);
    AddInt(f, "plugin-flags", h.plugin_flags);
    AddInt(f, "program-count", h.program_count, 16);
    AddText(f, "vendor", h.vendor_text);
    AddText(f, "text-d", h.text_d);
    AddText(f, "product", h.product_text);
    AddText(f, "obsolete-early-text", h.obsolete.early_text);
    // The writer pads these blocks with zeros, so zeros are their default.
    AddCustom(f, "obsolete-early-blocks", [&h] {
            bool zeros = std::all_of(h.obsolete.early_blocks.begin(), h.obsolete.early_blocks.end(), [](uint8_t b) { return b == 0; });
            return zeros ? std::vector<std::string>{} : std::vector<std::string>{Hex(h.obsolete.early_blocks)};
        },
        [&h](Cursor& c) { h.obsolete.early_blocks = c.Bytes(); });
    AddText(f, "obsolete-middle-text", h.obsolete.middle_text);
    AddText(f, "obsolete-trailing-text", h.obsolete.trailing_text);
    return f;
}

// ---------------------------------------------------------------- dumping

class Dumper {
public:
    std::string out;

    void Line(int depth, const std::string& text) {
        out.append(size_t(depth) * 2, ' ');
        out += text;
        out += '\n';
    }
    void FieldLines(int depth, const Fields& fields) {
        for (const Field& f : fields)
            for (const std::string& value : f.dump()) Line(depth, f.key + " " + value);
    }

    void Object(int depth, CDocOb& ob) {
        // The class name and label are what ObjectBlock needs; the type name goes behind a # as
        // help for the reader and is dropped when the text is read.
        std::string head = std::string(ob.archive_class().name) + " " + Quote(Label(ob));
        if (const Module_Info* type = ob.module_type()) head += "  # " + type->GetName();
        Line(depth, head);
        FieldLines(depth + 1, Describe(ob, nullptr));
        if (auto* m = dynamic_cast<CUG*>(&ob))
            for (const auto& plug : m->plugs()) Line(depth + 1, PlugLine(*plug));
        // Objects come first and connections last, because Builder refuses an object after a
        // connection. The connections are children too, so both loops go through the same list and
        // each passes over what the other prints.
        if (auto* c = dynamic_cast<CContainer*>(&ob)) {
            for (const auto& child : c->children())
                if (!child->is_connection()) Object(depth + 1, *child);
            for (const auto& child : c->children()) {
                if (!child->is_connection()) continue;
                auto* line = static_cast<CLine2*>(child.get());
                std::string text = "connect " + RefTo(*c, line->from()) + " -> " + RefTo(*c, line->to());
                if (line->type_id() != type_ids::kLine) text += " type " + Quote(line->type_id());
                Line(depth + 1, text);
            }
        }
        Line(depth, "end");
    }

    static std::string PlugLine(const CPlug2& plug) {
        // The special kinds are tested before nameable, because io and controlled plugs get their
        // names through CPlugNameable as well and would otherwise be printed as nameable, losing
        // their own fields.
        std::string kind = dynamic_cast<const CPlugIO2*>(&plug)         ? "io"
                           : dynamic_cast<const CPlugControled*>(&plug) ? "controlled"
                           : dynamic_cast<const CPlugNameable*>(&plug)  ? "nameable"
                                                                         : "plain";
        std::string text = "plug " + kind + " " + Num(int64_t(plug.description_index()));
        if (kind != "plain") text += " name " + Quote(plug.name());
        text += " value " + Quote(plug.value());
        if (auto* io = dynamic_cast<const CPlugIO2*>(&plug)) {
            text += " word " + Num(int64_t(io->direction_word()));
            if (CPlugIO2* partner = io->link()) text += " link " + LinkText(*io, *partner);
        }
        if (auto* controlled = dynamic_cast<const CPlugControled*>(&plug))
            text += " direction " + Num(int64_t(controlled->direction())) + " datatype " + Num(int64_t(controlled->datatype()));
        if (kind == "plain" && !plug.name().empty()) text += "  # " + plug.name();
        return text;
    }

    // A partner inside this container module, or on the container around this module.
    static std::string LinkText(const CPlugIO2& plug, const CPlugIO2& partner) {
        // Says where the partner is, seen from this plug's module: inside when the module is a
        // container that holds the partner's module, outside when the partner sits on the
        // container around the module. The two ends of a border link thus print differently, and a
        // partner reached by neither way stops the dump.
        CUG* owner = plug.owner();
        CUG* partner_owner = partner.owner();
        if (auto* c = dynamic_cast<CContainer*>(owner); c && partner_owner && partner_owner->parent() == c)
            return "inside " + ChildRef(*c, *partner_owner) + PlugRef(partner);
        if (owner && partner_owner && owner->parent() == partner_owner) return "outside" + PlugRef(partner);
        throw TextError("a border link crosses more than one container wall");
    }
};

// ---------------------------------------------------------------- building

class Builder {
public:
    Builder(std::vector<Line> lines, const PatchTextOptions& options) : lines_(std::move(lines)), options_(options) {}

    // Reads the sections in the order they stand in the text, with the version first. The tree is
    // complete only after the last section, so the connection lists and the border links are
    // filled in at the very end.
    std::unique_ptr<CTonelatheDocBase> Run() {
        auto doc = std::make_unique<CTonelatheDocBase>();
        {
            Cursor c(Next(), 0);
            if (c.Word() != "version") c.Fail("a patch text starts with its version");
            int64_t v = c.Integer(0, 94720);
            c.End();
            doc->set_file_version(uint32_t(v));
        }
        while (pos_ < lines_.size()) {
            const Line& line = Next();
            Cursor c(line, 0);
            std::string word = c.Word();
            if (word == "header") {
                Block(DescribeHeader(doc->header));
            } else if (word == "embedded-file") {
                auto file = std::make_unique<imbedded_file>();
                file->path = c.Text();
                file->bytes = c.Bytes();
                c.End();
                if (options_.embedded_file_read) options_.embedded_file_read(*file);
                doc->AddEmbeddedFile(std::move(file));
            } else if (word == "skin") {
                auto skin = std::make_unique<SkinInfo>();
                skin->name = c.Text();
                c.End();
                Skin(*skin);
                doc->AddSkin(std::move(skin));
            } else if (word == "skin-folder") {
                const std::string name = c.Text();
                const std::string folder = c.Text();
                c.End();
                if (!options_.read_skin_folder) c.Fail("skin folders can be read only when building a document from a file");
                std::string why;
                std::unique_ptr<SkinInfo> skin = options_.read_skin_folder(name, folder, &why);
                if (!skin) c.Fail("skin folder \"" + folder + "\": " + why);
                doc->AddSkin(std::move(skin));
            } else if (word == "top") {
                if (!c.AtEnd() && c.Peek().text == "none" && !c.Peek().quoted) continue;
                Cursor head(line, 1);
                auto top = ObjectBlock(head);
                // The cast comes before the release: if it fails, top still owns the object and
                // frees it when the error unwinds.
                auto* container = dynamic_cast<CContainer*>(top.get());
                if (container == nullptr) c.Fail("the top object must be a CContainer");
                (void)top.release();
                doc->set_top_container(std::unique_ptr<CContainer>(container));
            } else {
                c.Fail("unknown section '" + word + "'");
            }
        }
        if (CContainer* top = doc->top_container()) Finish(*top);
        // Border links run last, since an outside link looks for the container around a module and
        // an inside link for modules that are listed after the plug.
        for (auto& link : links_) link();
        return doc;
    }

private:
    const Line& Next() {
        // Builder relies on this throw where a block lacks its end line; an empty text ends here
        // as well, when the version line is fetched. The reference stays valid because lines_ does
        // not change after construction.
        if (pos_ >= lines_.size()) throw TextError("the text ends inside a block");
        return lines_[pos_++];
    }
    bool AtEnd(const Line& line) { return line.tokens.size() == 1 && !line.tokens[0].quoted && line.tokens[0].text == "end"; }

    void Block(const Fields& fields) {
        // The map points into fields, which must stay alive while the block is read. Lines may
        // come in any order, and a field whose line is absent keeps its value.
        std::map<std::string, const Field*> by_key;
        for (const Field& f : fields) by_key[f.key] = &f;
        for (;;) {
            const Line& line = Next();
            if (AtEnd(line)) return;
            Cursor c(line, 0);
            ApplyField(by_key, c);
        }
    }

    // Fails on an unknown key instead of passing over it, so a misspelt field is reported with its
    // line number. End then catches values the field did not take.
    static void ApplyField(const std::map<std::string, const Field*>& by_key, Cursor& c) {
        std::string key = c.Word();
        auto it = by_key.find(key);
        if (it == by_key.end()) c.Fail("unknown field '" + key + "'");
        it->second->parse(c);
        c.End();
    }

    void Skin(SkinInfo& skin) {
        for (;;) {
            const Line& line = Next();
            if (AtEnd(line)) return;
            Cursor c(line, 0);
            std::string kind = c.Word();
            if (kind == "font") {
                auto font = std::make_unique<SkinFontInfo>();
                font->category = c.Text();
                font->face = c.Text();
                font->size = c.Int();
                font->colour = c.UInt();
                c.End();
                skin.fonts.push_back(std::move(font));
                continue;
            }
            std::unique_ptr<CSkinBitmap> image;
            if (kind == "image") image = std::make_unique<CSkinBitmap>();
            else if (kind == "anim-image") image = std::make_unique<CAnimBitmap>();
            else c.Fail("unknown skin entry '" + kind + "'");
            image->name = c.Text();
            image->width = c.Int();
            image->height = c.Int();
            image->buffer_flag = c.Int();
            std::vector<uint8_t> raw = c.Bytes();
            // Four bytes make a pixel, so 2 x 3 pixels need 24 bytes, or 48 digits; an image with
            // no bytes at all is accepted at any size. The sides are widened to 64 bits before
            // multiplying, so large ones do not overflow an int.
            if (raw.size() % 4 || (!raw.empty() && raw.size() / 4 != uint64_t(image->width) * uint64_t(image->height)))
                c.Fail("an image needs width x height pixels");
            // The first byte becomes the highest: 11 22 33 44 gives 0x11223344, the order in which
            // DumpPatchText takes pixels apart.
            for (size_t i = 0; i < raw.size(); i += 4)
                image->pixels.push_back(uint32_t(raw[i]) << 24 | uint32_t(raw[i + 1]) << 16 | uint32_t(raw[i + 2]) << 8 | raw[i + 3]);
            if (auto* anim = dynamic_cast<CAnimBitmap*>(image.get())) {
                anim->segment_count = c.Int();
                anim->mode_letter = c.Int();
                anim->range_high = c.Int();
                anim->range_low = c.Int();
                anim->handle_rect = c.ReadRect();
                anim->frame_size.x = c.Int();
                anim->frame_size.y = c.Int();
                anim->last_frame = c.Int();
                anim->control_type = c.Int();
            }
            c.End();
            skin.bitmaps.push_back(std::move(image));
        }
    }

    // "<Class> "label"" and its lines up to "end".
    std::unique_ptr<CDocOb> ObjectBlock(Cursor& head) {
        // Documents nest no deeper than the reader allows.
        if (depth_ >= archive::ArchiveReader::kMaxNesting / 2) head.Fail("objects nest too deeply");
        // Lowers the depth again on any way out, including an exception, so objects side by side
        // do not add up.
        struct Nest {
            int& depth;
            explicit Nest(int& d) : depth(++d) {}
            ~Nest() { --depth; }
        } nest(depth_);
        std::string class_name = head.Word();
        std::string label = head.Text();
        head.End();
        const archive::ArchiveClass* cls = DocumentClasses().Find(class_name);
        if (cls == nullptr) head.Fail("unknown class " + class_name);
        std::unique_ptr<archive::Serializable> made = cls->create();
        // Ownership passes from made to object. Until the cast has succeeded, made keeps the
        // object and frees it on failure.
        auto* ob = dynamic_cast<CDocOb*>(made.get());
        if (ob == nullptr) head.Fail(class_name + " is not a patch object");
        std::unique_ptr<CDocOb> object(ob);
        (void)made.release();
        if (auto* m = dynamic_cast<CUG*>(ob)) m->set_title(label);
        if (auto* p = dynamic_cast<CPanelBox2*>(ob)) p->caption = label;
        if (auto* p = dynamic_cast<CTabBox*>(ob)) p->caption = label;
        if (auto* p = dynamic_cast<CPortal*>(ob)) p->caption = label;

        // References in this object's own fields. They name its neighbours, so they are handed to
        // the surrounding container's list after the block, not run here.
        Deferred deferred;
        Deferred outer;  // references of the container around us wait for it
        auto* container = dynamic_cast<CContainer*>(ob);
        // deferred_children_ belongs to the container being read. A nested container puts the
        // outer list aside and starts with an empty one: a tab box in A queues its pages for A,
        // the objects of B inside A fill B's own list, and A's comes back when B ends.
        if (container) outer.swap(deferred_children_);
        Fields fields = Describe(*ob, &deferred);
        std::map<std::string, const Field*> by_key;
        for (const Field& f : fields) by_key[f.key] = &f;
        std::vector<Line> connections;
        for (;;) {
            const Line& line = Next();
            if (AtEnd(line)) break;
            Cursor c(line, 0);
            // A line is tried as a plug, a connection, a nested object and last as a field. A
            // nested object looks like a field with a text, as in hint "x", so the registered
            // class names decide: a field key must not equal one of them.
            const Token& first = c.Peek();
            if (!first.quoted && first.text == "plug") {
                auto* module = dynamic_cast<CUG*>(ob);
                if (module == nullptr) c.Fail(class_name + " has no plugs");
                c.Word();
                Plug(*module, c);
            } else if (!first.quoted && first.text == "connect") {
                if (container == nullptr) c.Fail("only a container holds connections");
                connections.push_back(line);
            } else if (!first.quoted && line.tokens.size() >= 2 && line.tokens[1].quoted &&
                       DocumentClasses().Find(first.text)) {
                if (container == nullptr) c.Fail("only a container holds other objects");
                if (!connections.empty()) c.Fail("objects come before the connections");
                // The child has been read completely before it joins the container, which is why
                // its references cannot be resolved while its own lines are read.
                container->AppendChild(ObjectBlock(c));
            } else {
                ApplyField(by_key, c);
            }
        }
        if (container) {
            // By now all objects are in place, so connections and the references of the children
            // can be resolved. Then the outer list is restored, and this object's own references
            // are added to it.
            for (const Line& line : connections) Connection(*container, line);
            for (auto& resolve : deferred_children_) resolve();
            deferred_children_ = std::move(outer);
        }
        // References resolve against the container around this object, which
        // is whole once its own block ends.
        for (auto& d : deferred) deferred_children_.push_back(std::move(d));
        return object;
    }

    // Reads one plug line: kind, description index, then pairs of a key and its value in any
    // order. A key that does not fit the kind, such as word on a controlled plug, is refused as
    // unknown. The plugs' order in the text sets the positions that references like .#2 use.
    void Plug(CUG& module, Cursor& c) {
        std::string kind = c.Word();
        std::unique_ptr<CPlug2> plug;
        if (kind == "plain") plug = std::make_unique<CPlug2>();
        else if (kind == "nameable") plug = std::make_unique<CPlugNameable>();
        else if (kind == "io") plug = std::make_unique<CPlugIO2>();
        else if (kind == "controlled") plug = std::make_unique<CPlugControled>();
        else c.Fail("unknown plug kind '" + kind + "'");
        plug->set_description_index(int16_t(c.Integer(INT16_MIN, INT16_MAX)));
        // The module owns the plug from here on; raw stays usable for the fields and for the links
        // that run later.
        CPlug2* raw = module.AddPlug(std::move(plug));
        while (!c.AtEnd()) {
            std::string key = c.Word();
            auto* nameable = dynamic_cast<CPlugNameable*>(raw);
            auto* io = dynamic_cast<CPlugIO2*>(raw);
            auto* controlled = dynamic_cast<CPlugControled*>(raw);
            if (key == "value") raw->set_value(c.Text());
            else if (key == "name" && nameable) nameable->set_name(c.Text());
            else if (key == "word" && io) io->set_direction_word(uint16_t(c.Integer(0, 0xFFFF)));
            else if (key == "direction" && controlled) controlled->set_direction(c.Int());
            else if (key == "datatype" && controlled) controlled->set_datatype(c.Int());
            else if (key == "link" && io) {
                // The partner may not exist yet, so the line is copied for later and its tokens
                // are passed over here. Quoted tokens are ignored in the search for the target, so
                // a plug named inside does not disturb it.
                std::string where = c.Word();
                Line copy = c.line();
                size_t at = 0;
                // Remember where the target starts on the line.
                for (size_t i = 0; i < copy.tokens.size(); ++i)
                    if (!copy.tokens[i].quoted && copy.tokens[i].text == where) at = i + 1;
                if (where == "inside") {
                    links_.push_back([io, copy, at] {
                        Cursor cur(copy, at);
                        auto* c = dynamic_cast<CContainer*>(io->owner());
                        if (c == nullptr) cur.Fail("only a container's plug links inside");
                        auto* partner = dynamic_cast<CPlugIO2*>(ResolveRef(cur, *c, true));
                        if (partner == nullptr) cur.Fail("a border plug links to another border plug");
                        io->set_link(partner);
                    });
                    (void)c.Text();
                    // Steps over the rest of the reference: for inside "Osc"#2."Out" the text Osc
                    // is gone already, and the word #2. and the text Out follow. A key that comes
                    // next stands after a blank, is not glued and stays for the loop.
                    if (!c.AtEnd() && c.Peek().glued) c.Word();
                    if (!c.AtEnd() && c.Peek().glued) c.Text();
                } else if (where.rfind("outside", 0) == 0 || where == "outside") {
                    // A word ends at a quote, so outside."Out" arrives as outside. and the text
                    // Out: the seven letters are cut off, rest is a dot and the name follows.
                    // outside.#2 is one word and leaves .#2.
                    std::string rest = where.substr(7);
                    if (rest.empty() && !c.AtEnd() && c.Peek().glued) rest = c.Word();
                    std::string name;
                    if (rest == "." ) name = c.Text();
                    links_.push_back([io, copy, rest, name] {
                        Cursor cur(copy, 0);
                        // Looked up when the link runs, as the module has no place in the tree
                        // while its block is still being read.
                        CContainer* around = io->owner() ? io->owner()->parent() : nullptr;
                        if (around == nullptr) cur.Fail("a link outside needs a container around the module");
                        CPlug2* target = nullptr;
                        if (rest == ".") target = around->FindPlug(name);
                        else if (rest.size() > 2 && rest.compare(0, 2, ".#") == 0) {
                            size_t i = size_t(std::atoi(rest.c_str() + 2));
                            if (i < around->plugs().size()) target = around->plugs()[i].get();
                        }
                        auto* partner = dynamic_cast<CPlugIO2*>(target);
                        if (partner == nullptr) cur.Fail("no border plug " + rest + name + " on the container");
                        io->set_link(partner);
                    });
                } else {
                    c.Fail("a link is inside or outside");
                }
            } else {
                c.Fail("unknown plug field '" + key + "'");
            }
        }
    }

    void Connection(CContainer& container, const Line& line) {
        Cursor c(line, 1);
        auto* from = dynamic_cast<CPlug2*>(ResolveRef(c, container, true));
        if (c.Word() != "->") c.Fail("'->' expected between the plugs");
        auto* to = dynamic_cast<CPlug2*>(ResolveRef(c, container, true));
        auto connection = std::make_unique<CLine2>(from, to);
        if (!c.AtEnd()) {
            if (c.Word() != "type") c.Fail("only a type may follow a connection");
            connection->set_type_id(c.Text());
        }
        c.End();
        container.AppendChild(std::move(connection));
    }

    // Plugs list their connections in the order their containers hold them.
    void Finish(CContainer& container) {
        // Goes through the tree in child order and enters a connection at both of its plugs. It
        // must run once for the finished tree; a second run would list the connections twice.
        for (const auto& child : container.children()) {
            if (auto* line = dynamic_cast<CLine2*>(child.get())) {
                line->from()->mutable_connections().push_back(line);
                line->to()->mutable_connections().push_back(line);
            } else if (auto* inner = dynamic_cast<CContainer*>(child.get())) {
                Finish(*inner);
            }
        }
    }

    std::vector<Line> lines_;
    // Held by reference, so the options must outlive the builder.
    const PatchTextOptions& options_;
    size_t pos_ = 0;
    int depth_ = 0;
    Deferred deferred_children_;
    std::vector<std::function<void()>> links_;
};

}  // namespace

std::string DumpPatchText(const CTonelatheDocBase& doc, std::string* error) {
    try {
        Dumper d;
        d.Line(0, "# Tonelathe patch in text form; see docs/patch_text.md");
        d.Line(0, "version " + std::to_string(doc.file_version()));
        d.Line(0, "header");
        DocumentHeader header = doc.header;
        d.FieldLines(1, DescribeHeader(header));
        d.Line(0, "end");
        for (const auto& file : doc.embedded_files()) d.Line(0, "embedded-file " + Quote(file->path) + " " + Hex(file->bytes));
        for (const SkinInfo* skin : doc.skins()) {
            d.Line(0, "skin " + Quote(skin->name));
            for (const auto& image : skin->bitmaps) {
                auto* anim = dynamic_cast<const CAnimBitmap*>(image.get());
                std::vector<uint8_t> raw;
                for (uint32_t p : image->pixels)
                    for (int b = 3; b >= 0; --b) raw.push_back(uint8_t(p >> (8 * b)));
                std::string text = std::string(anim ? "anim-image " : "image ") + Quote(image->name) + " " +
                                   Num(int64_t(image->width)) + " " + Num(int64_t(image->height)) + " " +
                                   Num(int64_t(image->buffer_flag)) + " " + Hex(raw);
                if (anim)
                    text += " " + Num(int64_t(anim->segment_count)) + " " + Num(int64_t(anim->mode_letter)) + " " +
                            Num(int64_t(anim->range_high)) + " " + Num(int64_t(anim->range_low)) + " " +
                            RectText(anim->handle_rect) + " " + Num(int64_t(anim->frame_size.x)) + " " +
                            Num(int64_t(anim->frame_size.y)) + " " + Num(int64_t(anim->last_frame)) + " " +
                            Num(int64_t(anim->control_type));
                d.Line(1, text);
            }
            for (const auto& font : skin->fonts)
                d.Line(1, "font " + Quote(font->category) + " " + Quote(font->face) + " " + Num(int64_t(font->size)) + " " +
                              Num(int64_t(font->colour)));
            d.Line(0, "end");
        }
        if (CContainer* top = doc.top_container()) {
            // Object prints a whole tree starting with the class name. The text so far is put
            // aside so that the word top can be set before that first line, giving top, the class
            // and its label.
            std::string before = d.out;
            d.out.clear();
            d.Object(0, *top);
            d.out = before + "top " + d.out;
        } else {
            d.Line(0, "top none");
        }
        return d.out;
    } catch (const std::exception& e) {
        // The text printed so far is dropped: an error gives an empty string, with the reason in
        // error if the caller passed one.
        if (error) *error = e.what();
        return {};
    }
}

std::unique_ptr<CTonelatheDocBase> BuildPatchText(std::string_view text, std::string* error) {
    // The temporary options live until the call returns, which is long enough for the reference
    // the builder keeps.
    return BuildPatchText(text, error, PatchTextOptions{});
}

std::unique_ptr<CTonelatheDocBase> BuildPatchText(std::string_view text, std::string* error,
                                                  const PatchTextOptions& options) {
    try {
        auto doc = Builder(Tokenize(text), options).Run();
        // The text may describe what no document holds (a connection between
        // two outputs' lists, a one-sided link): read the result back so it
        // meets every rule a stored document must.
        std::vector<uint8_t> bytes = doc->WriteDocument();
        // The caller gets the document that was read back, not the one the builder made; doc is
        // freed on return, so nothing may hold pointers into it.
        auto checked = std::make_unique<CTonelatheDocBase>();
        if (!checked->ReadDocument(bytes)) throw TextError("the text describes a malformed document: " + checked->error());
        return checked;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

}  // namespace tl::doc
