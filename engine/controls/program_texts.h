// The texts a control keeps for each program, handed from host and UI threads
// to the audio thread without a lock or an allocation on the audio thread.
//
// A new text travels in a record the storing thread allocates, with room for
// the audio thread's output string to grow into. The audio thread swaps the
// record's contents with its own when it next loads that program and returns
// the record (now holding the old text) through a bounded ring, which the
// storing side empties and frees on its next store or at destruction.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tl {

class ProgramTexts {
public:
    static constexpr int32_t kMaxPrograms = 128;

    ProgramTexts() = default;
    ~ProgramTexts();
    ProgramTexts(const ProgramTexts&) = delete;
    ProgramTexts& operator=(const ProgramTexts&) = delete;

    // Construction: the stored texts (at most kMaxPrograms are kept); output
    // gets room for the longest.
    void Assign(const std::vector<std::string>& texts, std::string& output);
    int32_t size() const { return int32_t(texts_.size()); }

    // Host or UI thread (serialised here): a program's new text. Programs
    // outside the stored ones are ignored.
    void Store(int32_t program, const std::string& text);

    // Audio thread: copies program's text (clamped to the stored ones) into
    // output, first taking a text handed over for it. False when no texts are
    // stored. Never allocates: output always has room for every text seen.
    bool Load(int32_t program, std::string& output);

private:
    struct Record {
        std::string text;
        std::string room;  // capacity for the output string
    };
    void FreeReturned();

    std::vector<std::string> texts_;  // audio thread after construction
    std::unique_ptr<std::atomic<Record*>[]> incoming_;
    // Records the audio thread gives back: one producer (audio), one
    // consumer (storing side). One slot more than programs, as each program
    // has at most one record out at a time.
    std::array<Record*, kMaxPrograms + 2> returned_{};
    std::atomic<int32_t> returned_read_{0};
    std::atomic<int32_t> returned_write_{0};
    std::mutex store_mutex_;
};

}  // namespace tl
