// Argument walking, message lines and file writing shared by the commands.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "tools/tonelathe/command.h"

namespace tl::cli {

// Moves on only when the current argument is exactly this name, so a chain of calls can try one
// option after another. The name is kept for the messages of the value readers.
bool ArgCursor::Option(const char* name) {
    if (Done() || args_[next_] != name) return false;
    option_ = name;
    ++next_;
    return true;
}

// Takes the next argument as it stands, even with a leading dash, so negative numbers work as
// values.
const std::string& ArgCursor::Value() {
    if (Done()) throw UsageError(option_ + " needs a value");
    return args_[next_++];
}

double ArgCursor::NumberValue() {
    const std::string& text = Value();
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be consumed, so 3x fails; inf and nan do parse and are stopped by the
    // finite test.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        throw UsageError(option_ + " wants a number, not '" + text + "'");
    return v;
}

int64_t ArgCursor::IntegerValue(int64_t lowest, int64_t highest) {
    const std::string& text = Value();
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < lowest || v > highest)
        throw UsageError(option_ + " wants a whole number from " + std::to_string(lowest) + " to " +
                         std::to_string(highest) + ", not '" + text + "'");
    return v;
}

// The caller must have checked Done first. A lone dash counts as a word; anything longer that
// starts with one is an unknown option.
const std::string& ArgCursor::Word() {
    const std::string& a = args_[next_];
    if (a.size() > 1 && a[0] == '-') throw UsageError("unknown option " + a);
    ++next_;
    return a;
}

// An empty slot means not given yet.
void ArgCursor::Positional(std::string* slot, const char* name) {
    const std::string& word = Word();
    if (!slot->empty()) throw UsageError(std::string("more than one ") + name);
    *slot = word;
}

std::string OneLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

void Say(const std::string& command, const std::string& text) {
    std::fflush(stdout);  // the order a reader of both streams sees
    std::fprintf(stderr, "tonelathe %s: %s\n", command.c_str(), OneLine(text).c_str());
}

// Returns 1 so that a command can report and leave in one return statement.
int Fail(const std::string& command, const std::string& text) {
    Say(command, text);
    return 1;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing first brings out late write errors; a failed open also shows in the state returned.
    file.close();
    return bool(file);
}

}  // namespace tl::cli
