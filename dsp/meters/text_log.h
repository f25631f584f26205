// A bounded log of text lines from the audio thread to a reader on another
// thread (a panel's console, the tool): a fixed ring of fixed-size lines,
// one writer and one reader, no locks and no allocation when writing. A
// line that finds the ring full is dropped and counted; a line longer than
// kLineLength is cut.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace tl::dsp {

class TextLog {
public:
    static constexpr int32_t kLines = 256;
    static constexpr int32_t kLineLength = 120;

    // Audio thread (the one writer): false when the line was dropped.
    bool Append(std::string_view line);
    // Reader thread: the oldest line not taken yet.
    bool Take(std::string& line);
    // Any thread.
    uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    struct Line {
        std::array<char, kLineLength> text;
        int32_t length;
    };
    std::array<Line, kLines> lines_{};
    std::atomic<uint32_t> read_{0};
    std::atomic<uint32_t> write_{0};
    std::atomic<uint64_t> dropped_{0};
};

}  // namespace tl::dsp
