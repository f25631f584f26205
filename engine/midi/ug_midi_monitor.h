// "MIDI Monitor": turns every message reaching it (on its channel, or all)
// into one line of text for its panel display, such as "C 1 Note On  ( 60,
// 90)" or "CLOCK". Lines go into a fixed ring of kLines entries that the
// panel reads from the UI thread; when the panel does not keep up, the
// oldest lines are overwritten (and counted), so the monitor never grows.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/midi_buffer.h"
#include "engine/ug_base.h"

namespace tl {

class ug_midi_monitor final : public ug_base {
public:
    enum Plug : int32_t { kMidiIn, kChannel };
    static constexpr int32_t kLines = 64;
    static constexpr size_t kLineCapacity = 47;  // characters of one line

    ug_midi_monitor();
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_midi_monitor>(); }
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_midi_monitor"; }
    void ListInterface(InterfaceList& list) override;
    // Construction: the first line, "Sound ON".
    void Open() override;

    // Audio thread.
    void Process(int32_t count) override;
    void HandleEvent(ug_event* e) override;

    // UI thread (one reader): the oldest line not taken yet, without a line
    // break; false when there is none.
    bool TakeLine(std::string& line);
    // Any thread: lines overwritten before they were taken.
    uint64_t lines_lost() const { return lost_.load(std::memory_order_relaxed); }

    // The text of one message (status in bits 0-7) as the monitor shows it.
    // Audio thread: writes at most kLineCapacity characters and a NUL.
    static void Describe(uint32_t data, char* line);

private:
    static constexpr size_t kWords = (kLineCapacity + 1 + 7) / 8;
    // A line and the sequence that tells a reader whether it is whole: odd
    // while written, 2 x (line number + 1) once done.
    struct Slot {
        std::atomic<uint64_t> sequence{0};
        std::array<std::atomic<uint64_t>, kWords> words{};
    };
    // Audio thread (or Open).
    void AddLine(const char* text);

    midi_input midi_in_;
    int16_t channel_ = -1;
    std::array<Slot, size_t(kLines)> slots_;
    std::atomic<uint64_t> written_{0};
    std::atomic<uint64_t> lost_{0};
    uint64_t read_ = 0;  // UI thread
};

}  // namespace tl
