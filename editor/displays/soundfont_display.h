// The SoundFont player's panel (Ctl_SamplePlay2): the bank file the
// document loaded, and per MIDI channel the bank and preset chosen, kept in
// the control's text (the path, then ",%3d %3d" bank and preset for each
// of the sixteen channels). Three menus choose the channel shown, its bank
// and its preset; "[LOAD]" picks another file.
//
// Threads: the user-interface thread.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/model/control.h"
#include "editor/displays/owner_drawn.h"

namespace tl::dsp {
class SoundFontFile;
}

namespace tl::editor {

class SoundFontDisplay final : public hasOwnerDrawn {
public:
    static constexpr int32_t kChannels = 16;
    static constexpr int32_t kFirstMenuCommand = 34927;
    static constexpr int32_t kMenuRows[3] = {3, 15, 27};

    struct Selection {
        int32_t bank = 0;    // 0 to 128
        int32_t preset = 0;  // 0 to 127
        bool operator==(const Selection&) const = default;
    };
    using Table = std::array<Selection, kChannels>;

    // The selections of a text's part after the path: each channel's bank
    // and preset held to their ranges; shorter texts, and channels whose
    // numbers do not read, get bank 0, preset 0 (channel 10 bank 128).
    static Table ParseSelections(std::string_view selections);
    // The control's text for a path and selections.
    static std::string StoredText(std::string_view path, const Table& table);

    explicit SoundFontDisplay(doc::Ctl_SamplePlay2& control) : control_(control) {}

    void on_open(CMyOwnerDrawn& window) override { Apply(window); }
    // Value changes of the control; the engine module's current selections,
    // enabled channels and ROM-sample status (data of kNotifyDisplayData, a
    // ug_sample_player2), which MIDI program changes may have altered.
    void on_module_notify(CMyOwnerDrawn& window, int32_t code, intptr_t data) override;
    void draw(CMyOwnerDrawn& window, Canvas& canvas, Point size) override;
    Point get_draw_size() const override { return {100, 56}; }
    void on_draw_mouse_down(CMyOwnerDrawn& window, uint32_t flags, Point p) override;

    // The entries of menu row 0 (channels), 1 (banks) or 2 (presets).
    std::vector<MenuEntry> MenuEntries(int32_t row) const;
    // A chosen entry of a row's menu.
    void Choose(CMyOwnerDrawn& window, int32_t row, int32_t command);

    int32_t shown_channel() const { return channel_; }
    const Table& table() const { return table_; }

private:
    // Takes the control's text: loads another file, reads the selections.
    void Apply(CMyOwnerDrawn& window);
    const dsp::SoundFontFile* file() const;

    doc::Ctl_SamplePlay2& control_;
    std::string loaded_path_;
    std::optional<std::string> applied_;  // the selection text read last; none after a new file
    Table table_{};
    std::array<bool, kChannels> enabled_{};
    bool engine_seen_ = false;  // enabled_ and rom_sample_ come from an engine
    bool rom_sample_ = false;
    int32_t channel_ = 0;
    bool opened_ = false;
};

}  // namespace tl::editor
