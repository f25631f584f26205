/*
 * Formats each MIDI event as a short text line on the audio thread and hands it to one UI reader
 * without a lock. HandleEvent passes the message to Describe for the text and to AddLine, which
 * stores it in a ring slot and asks for a display refresh. TakeLine follows with its own read
 * position and uses the slot's sequence number to reject a line that was replaced meanwhile. The
 * writer never waits for the reader, so a slow reader loses lines instead of delaying audio.
 */
#include "engine/midi/ug_midi_monitor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/controls/ug_control.h"
#include "engine/tl_audio_master.h"
#include "registry/enum_list.h"

namespace tl {

namespace {

constexpr size_t kNameCapacity = 20;
using NameTable = std::array<std::array<char, kNameCapacity + 1>, 128>;

// Each controller's item of the controller list ("1 - Mod Wheel"), cut to
// 20 characters; a controller whose item carries no name shows its number in
// three characters. Made once, on the thread that builds the first monitor.
const NameTable& ControllerNames() {
    static const NameTable table = [] {
        NameTable t{};
        const std::vector<EnumItem> items = ParseEnumList(kMidiControllerList);
        for (int32_t c = 0; c < 128; ++c) {
            char* name = t[size_t(c)].data();
            // The number goes in first and stays as the fallback when no item below matches.
            std::snprintf(name, kNameCapacity + 1, "%3d", c);
            for (const EnumItem& item : items)
                if (item.value == c && item.label.find(" - ") != std::string::npos) {
                    // Cut by bytes to kNameCapacity; the entry has one byte more, for the NUL.
                    const size_t n = std::min(item.label.size(), kNameCapacity);
                    std::memcpy(name, item.label.data(), n);
                    name[n] = '\0';
                    break;
                }
        }
        return t;
    }();
    return table;
}

}  // namespace

// Builds the table now, because Describe uses it on the audio thread, where the first call would
// otherwise parse the list and allocate.
ug_midi_monitor::ug_midi_monitor() { (void)ControllerNames(); }

void ug_midi_monitor::ListInterface(InterfaceList& list) {
    list.Add(kMidiIn, ValuePlug(&midi_in_, DR_IN, DT_MIDI, "MIDI In", "", "", 0, "MIDI Input Plug"));
    list.Add(kChannel, ValuePlug(&channel_, DR_IN, DT_ENUM, "Channel", "-1",
                                 "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
                                 IO_AUTO_AUDIO_IN | IO_IGNORE_PROGRAM_CHANGE, "MIDI Channel"));
}

void ug_midi_monitor::Open() {
    ug_base::Open();
    SetRoutine(&ug_midi_monitor::IdleRoutine);
    AddLine("Sound ON");
}

void ug_midi_monitor::Process(int32_t count) {
    TransferMidi(midi_in_, channel_, 0);
    ug_base::Process(count);
}

void ug_midi_monitor::HandleEvent(ug_event* e) {
    if (e->kind != UET_MIDI) return ug_base::HandleEvent(e);
    char line[kLineCapacity + 1];
    Describe(uint32_t(e->param1), line);
    AddLine(line);
}

void ug_midi_monitor::Describe(uint32_t data, char* line) {
    const size_t capacity = kLineCapacity + 1;
    const uint32_t status = data & 0xFF;
    const uint32_t d1 = (data >> 8) & 0xFF;
    const uint32_t d2 = (data >> 16) & 0xFF;
    // Anything outside 0x80-0xEF carries no channel, so it is described without the "C" prefix.
    // Status 0xF2, for example, gives "SYSTEM (f2)".
    if (status < 0x80 || status >= 0xF0) {
        switch (status) {
        case 0x00: std::snprintf(line, capacity, "Zeros bytes!"); break;
        case 0xF8: std::snprintf(line, capacity, "CLOCK"); break;
        case 0xFA: std::snprintf(line, capacity, "CLOCK - Start"); break;
        case 0xFB: std::snprintf(line, capacity, "CLOCK - Continue"); break;
        case 0xFC: std::snprintf(line, capacity, "CLOCK - Stop"); break;
        default:
            if (status >= 0xF0)
                std::snprintf(line, capacity, "SYSTEM (%x)", unsigned(status));
            else
                std::snprintf(line, capacity, "Byte = %02x %02x %02x", unsigned(status), unsigned(d1), unsigned(d2));
            break;
        }
        return;
    }
    // The low nibble holds the channel from 0, shown from 1. The prefix takes four characters, and
    // the rest of the text gets only the room left after it.
    const int n = std::snprintf(line, capacity, "C%2d ", int(status & 0x0F) + 1);
    char* text = line + n;
    const size_t room = capacity - size_t(n);
    switch (status & 0xF0) {
    case 0x80: std::snprintf(text, room, "Note Off (%3d,%3d)", int(d1), int(d2)); break;
    case 0x90:
        // A note-on of velocity 0 ends the note.
        std::snprintf(text, room, d2 == 0 ? "Note Off (%3d,%3d)" : "Note On  (%3d,%3d)", int(d1), int(d2));
        break;
    case 0xA0: std::snprintf(text, room, "Pattern (%d)", int(d1)); break;
    case 0xB0:
        // d1 was masked to eight bits, so it can reach 255, while the name table has 128 entries.
        if (d1 > 127)
            std::snprintf(text, room, "Cntlr: ILEGAL CNTRLR");
        else
            std::snprintf(text, room, "Cntlr: %s (%d)", ControllerNames()[d1].data(), int(d2));
        break;
    case 0xC0: std::snprintf(text, room, "Prg change (%3d)", int(d1) + 1); break;
    case 0xD0: std::snprintf(text, room, "Channel Pressure (%3d)", int(d1)); break;
    // Only 0xE0 is left here. Just the high data byte is shown, centred on 64: 64 reads as 0 and 0
    // as -64.
    default: std::snprintf(text, room, "Bender (%3d)", int(d2) - 64); break;
    }
}

void ug_midi_monitor::AddLine(const char* text) {
    // Relaxed is enough, since only the writing side changes written_.
    const uint64_t number = written_.load(std::memory_order_relaxed);
    Slot& slot = slots_[size_t(number % uint64_t(kLines))];
    // Zero filled, and the copy stops at 47 of the 48 bytes, so the text always ends in a NUL and
    // nothing of the slot's former line remains.
    uint64_t words[kWords] = {};
    std::memcpy(words, text, std::min(std::strlen(text), kLineCapacity));
    slot.sequence.store(2 * number + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (size_t i = 0; i < kWords; ++i) slot.words[i].store(words[i], std::memory_order_relaxed);
    slot.sequence.store(2 * number + 2, std::memory_order_release);
    // Published last: a reader that sees the new count also finds the slot complete, or already
    // taken by a later line.
    written_.store(number + 1, std::memory_order_release);
    master->QueueDocumentRefresh(this);
}

bool ug_midi_monitor::TakeLine(std::string& line) {
    while (true) {
        const uint64_t written = written_.load(std::memory_order_acquire);
        if (read_ >= written) return false;
        if (written - read_ > uint64_t(kLines)) {
            lost_.fetch_add(written - uint64_t(kLines) - read_, std::memory_order_relaxed);
            read_ = written - uint64_t(kLines);
        }
        const Slot& slot = slots_[size_t(read_ % uint64_t(kLines))];
        const uint64_t expected = 2 * read_ + 2;
        // The sequence is read before and after the words, and the copy counts only if both reads
        // give the finished value for this very line.
        const uint64_t before = slot.sequence.load(std::memory_order_acquire);
        uint64_t words[kWords];
        for (size_t i = 0; i < kWords; ++i) words[i] = slot.words[i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        const uint64_t after = slot.sequence.load(std::memory_order_relaxed);
        // Advanced before the check, so a spoilt line is counted once and not tried again.
        ++read_;
        if (before != expected || after != expected) {
            // Overwritten while it was read: a newer line took the slot.
            lost_.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        const char* text = reinterpret_cast<const char*>(words);
        line.assign(text, std::find(text, text + kLineCapacity, '\0'));
        return true;
    }
}

}  // namespace tl
