/*
 * Shows and edits the bank and preset of each MIDI channel of a SoundFont player. The control's
 * text is the stored state: Apply splits it at the first comma, loads the bank if the path has
 * changed and parses the rest into table_. Choose goes the other way, writing the whole table back
 * to the text and telling the engine to reapply it. The engine can also change table_ through
 * on_module_notify without touching the text, so applied_ remembers the selection text last read
 * and keeps Apply from overwriting those changes.
 */
#include "editor/displays/soundfont_display.h"

#include <algorithm>
#include <cstdio>

#include "dsp/samples/soundfont_bank.h"
#include "dsp/samples/soundfont_file.h"
#include "dsp/samples/ug_sample_player2.h"
#include "editor/displays/display_text.h"
#include "editor/view/file_chooser.h"
#include "editor/visual/popup_menu.h"

namespace tl::editor {

namespace {

constexpr size_t kSelectionWidth = 8;  // ",%3d %3d"

// The number in a field of three characters, or -1 when it holds none.
int32_t SoundFontField(std::string_view field) {
    int32_t value = -1;
    for (char c : field) {
        // Only leading blanks are skipped: "  7" reads as 7, while "1 2" and a field of three
        // blanks give -1.
        if (c == ' ' && value < 0) continue;
        if (c < '0' || c > '9') return -1;
        value = std::max(value, 0) * 10 + (c - '0');
    }
    return value;
}

}  // namespace

SoundFontDisplay::Table SoundFontDisplay::ParseSelections(std::string_view selections) {
    Table table{};
    table[9].bank = 128;
    // Sixteen parts of eight characters make 128; with fewer, no part is read and the defaults
    // stand. It also gives every substr below its full width, so s[4] exists.
    if (selections.size() < kSelectionWidth * kChannels) return table;
    for (size_t i = 0; i < size_t(kChannels); ++i) {
        const std::string_view s = selections.substr(i * kSelectionWidth, kSelectionWidth);
        if (s[0] != ',' || s[4] != ' ') continue;
        const int32_t bank = SoundFontField(s.substr(1, 3)), preset = SoundFontField(s.substr(5, 3));
        if (bank < 0 || preset < 0) continue;
        table[i] = {std::min(bank, 128), std::min(preset, 127)};
    }
    return table;
}

std::string SoundFontDisplay::StoredText(std::string_view path, const Table& table) {
    std::string text(path);
    char part[32];
    for (const Selection& s : table) {
        // Padding to three digits keeps each part eight characters wide, as ParseSelections needs:
        // bank 128 and preset 5 give ",128   5".
        std::snprintf(part, sizeof part, ",%3d %3d", s.bank, s.preset);
        text += part;
    }
    return text;
}

const dsp::SoundFontFile* SoundFontDisplay::file() const {
    // The module library's loader gives the document SoundFont files.
    return static_cast<const dsp::SoundFontFile*>(control_.bank().get());
}

void SoundFontDisplay::Apply(CMyOwnerDrawn& window) {
    const std::string text = control_.ValueTextFor(-1);
    const size_t comma = text.find(',');
    const std::string path = text.substr(0, comma);
    if (!path.empty() && path != loaded_path_) {
        // The document loaded its bank when it was read: the first look takes that one.
        if (opened_ || control_.bank() == nullptr) {
            control_.ReloadBank();
            if (EngineLink* link = window.get_engine_link(); link != nullptr && control_.bank() != nullptr)
                link->NotifyEngine(window.module(), ug_sample_player2::kNewBank, 0);
        }
        // Left empty after a failed load, so the next Apply tries the same path again.
        loaded_path_ = control_.bank() != nullptr ? path : std::string();
        // Makes the selections be parsed for the new file even if their text is the same as
        // before.
        applied_.reset();
    }
    opened_ = true;
    const std::string selections = comma == std::string::npos ? std::string() : text.substr(comma);
    // An applied_ without a value differs from every string, even an empty one, so a text that
    // holds only a path still sets the table to the defaults.
    if (file() != nullptr && selections != applied_) {
        applied_ = selections;
        table_ = ParseSelections(selections);
    }
}

void SoundFontDisplay::on_module_notify(CMyOwnerDrawn& window, int32_t code, intptr_t data) {
    if (code == doc::kNotifyValueChanged) Apply(window);
    if (code != kNotifyDisplayData || data == 0) return;
    auto* player = dynamic_cast<ug_sample_player2*>(reinterpret_cast<ug_base*>(data));
    if (player == nullptr || player->bank() == nullptr) return;
    const dsp::SoundFontBank& bank = *player->bank();
    for (int32_t i = 0; i < kChannels; ++i) {
        // A slot without a choice keeps the panel's.
        if (bank.bank(i) <= 128) table_[size_t(i)].bank = bank.bank(i);
        if (bank.preset(i) <= 127) table_[size_t(i)].preset = bank.preset(i);
        enabled_[size_t(i)] = bank.enabled(i);
    }
    rom_sample_ = player->rom_sample();
    engine_seen_ = true;
}

void SoundFontDisplay::draw(CMyOwnerDrawn& window, Canvas& canvas, Point size) {
    canvas.fill_rect({0, 0, size.x, size.y}, 0);
    char text[160];
    if (const dsp::SoundFontFile* f = file()) {
        const Selection& s = table_[size_t(channel_)];
        std::snprintf(text, sizeof text, "CH %2d", channel_ + 1);
        DrawTtyText(window, canvas, 0, 0, text);
        std::snprintf(text, sizeof text, "BNK %3d", s.bank);
        DrawTtyText(window, canvas, 0, 12, text);
        // Until an engine has reported, enabled_ holds just its initial false, so neither ON nor
        // OFF is shown.
        if (engine_seen_) {
            const Colour off = Rgb(220, 80, 50), red = Rgb(240, 0, 0);
            const bool on = enabled_[size_t(channel_)];
            DrawTtyText(window, canvas, 40, 0, on ? "[ON ]" : "[OFF]", kAlignLeft, on ? nullptr : &off);
            if (rom_sample_) DrawTtyText(window, canvas, 50, 12, "ROM SAMPLE", kAlignLeft, &red);
        }
        // Presets are stored from 0 but numbered from 1 on screen: preset 0 shows as "1 - ".
        const int32_t status = f->PresetStatus(s.bank, s.preset);
        if (status == 1)
            std::snprintf(text, sizeof text, "%d - EMPTY", s.preset + 1);
        else if (status == 2)
            std::snprintf(text, sizeof text, "%d - ROM SAMPLE NA", s.preset + 1);
        else
            std::snprintf(text, sizeof text, "%d - %.*s", s.preset + 1, int(std::min<size_t>(100, f->PresetName(s.bank, s.preset).size())),
                          f->PresetName(s.bank, s.preset).data());
        DrawTtyText(window, canvas, 0, 24, text);
    } else {
        DrawTtyText(window, canvas, 0, 0, "NOT LOADED");
    }
    DrawTtyText(window, canvas, 1, 44, "[LOAD]");
    for (int32_t y : kMenuRows) {
        const Point triangle[3] = {{92, y}, {100, y}, {96, y + 4}};
        canvas.fill_polygon(triangle, 3, Rgb(0, 155, 0));
        canvas.polyline(triangle, 3, Rgb(0, 255, 0));
        // The polyline leaves the outline open, so the third side is drawn separately.
        canvas.line(triangle[2], triangle[0], Rgb(0, 255, 0));
    }
}

// Command ids are kFirstMenuCommand plus the value itself, not its place in the list, so Choose
// can subtract to get the bank or preset even though unavailable ones are left out. Without a
// file, rows 1 and 2 give an empty list.
std::vector<MenuEntry> SoundFontDisplay::MenuEntries(int32_t row) const {
    std::vector<MenuEntry> entries;
    const dsp::SoundFontFile* f = file();
    char text[160];
    if (row == 0) {
        for (int32_t n = 0; n < kChannels; ++n) {
            std::snprintf(text, sizeof text, "Chan %2d", n + 1);
            entries.push_back({kFirstMenuCommand + n, text});
        }
    } else if (row == 1 && f != nullptr) {
        for (int32_t n = 0; n <= 128; ++n)
            if (!f->BankIsEmpty(n)) {
                std::snprintf(text, sizeof text, "Bank %3d", n);
                entries.push_back({kFirstMenuCommand + n, text});
            }
    } else if (row == 2 && f != nullptr) {
        const int32_t bank = table_[size_t(channel_)].bank;
        for (int32_t n = 0; n < 128; ++n)
            if (f->PresetStatus(bank, n) == 0) {
                const std::string_view name = f->PresetName(bank, n);
                // The length is passed explicitly because a string_view need not end in a null;
                // the cap of 100 leaves room for the number in text.
                std::snprintf(text, sizeof text, "%3d - %.*s", n + 1, int(std::min<size_t>(100, name.size())), name.data());
                entries.push_back({kFirstMenuCommand + n, text});
            }
    }
    return entries;
}

void SoundFontDisplay::Choose(CMyOwnerDrawn& window, int32_t row, int32_t command) {
    const int32_t n = command - kFirstMenuCommand;
    if (row == 0) {
        if (n < 0 || n >= kChannels) return;
        channel_ = n;
        window.repaint();
        return;
    }
    if (file() == nullptr || n < 0 || n > (row == 1 ? 128 : 127)) return;
    Selection& s = table_[size_t(channel_)];
    int32_t& field = row == 1 ? s.bank : s.preset;
    if (field == n) return;
    field = n;
    const std::string text = StoredText(loaded_path_, table_);
    // Set before SetValueFor, so that if the change comes back as a notification, Apply finds the
    // same path and selections and leaves table_ alone.
    applied_ = text.substr(loaded_path_.size());
    control_.SetValueFor(-1, text);
    if (EngineLink* link = window.get_engine_link()) link->NotifyEngine(window.module(), ug_sample_player2::kReapplySelections, 0);
    window.repaint();
}

void SoundFontDisplay::on_draw_mouse_down(CMyOwnerDrawn& window, uint32_t, Point p) {
    if (p.x >= 0 && p.x <= 33 && p.y >= 44 && p.y <= 55) {
        std::string path = loaded_path_;
        // The new text is the path alone, so when Apply reads it with a file loaded, the channels
        // go back to the defaults of ParseSelections.
        if (ChooseFile(false, "sf2", path)) control_.SetValueFor(-1, path);
        return;
    }
    if (file() == nullptr) return;
    for (int32_t row = 0; row < 3; ++row) {
        const int32_t y = kMenuRows[row];
        // The target is slightly larger than the triangle, which spans 92 to 100 across and y to y
        // + 4 down.
        if (p.x >= 91 && p.x <= 101 && p.y >= y - 1 && p.y <= y + 6) {
            const int32_t command = TrackPopupMenuAt(window.to_window_coords({96, y}), MenuEntries(row));
            if (command != 0) Choose(window, row, command);
            return;
        }
    }
}

}  // namespace tl::editor
