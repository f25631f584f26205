// Texts from the audio thread to the user interface: a bounded lock-free
// queue of fixed-size slots. The audio thread never allocates or waits to
// post; when the queue is full the text is dropped and counted.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tl {

class EngineMessageQueue {
public:
    static constexpr size_t kSlots = 32;
    static constexpr size_t kMaxText = 255;  // longer texts are cut

    // Producer (the audio thread, or construction): the parts joined.
    bool Post(std::string_view a, std::string_view b = {}, std::string_view c = {});
    // Consumer (UI thread): the oldest text, or false when empty.
    bool Take(std::string& text);
    // Any thread.
    uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    struct Slot {
        char text[kMaxText + 1];
        uint32_t length;
    };
    std::array<Slot, kSlots> slots_{};
    std::atomic<size_t> head_{0};  // next slot to read
    std::atomic<size_t> tail_{0};  // next slot to write
    std::atomic<uint64_t> dropped_{0};
};

}  // namespace tl
