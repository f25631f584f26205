// "List Entry": a panel list whose choice drives any list input (a waveform
// or mode selector). The choice lies between the lowest and highest value of
// the list that "Choice" feeds; controllers and host parameters pick an
// entry by rounding their 0-1 value onto that range.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/controls/ug_control.h"

namespace tl {

class ug_combobox : public ug_control {
public:
    enum ComboPlug : int32_t {
        kChoice = kControlPlugCount,
        kAppearance,
        kShowTitle,
    };

    ug_combobox();
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_combobox>(); }
    // Construction.
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_combobox"; }
    void ListInterface(InterfaceList& list) override;
    // Construction: starts at the stored value of the current program, so
    // the inputs it drives open with it.
    void TakeStoredValues(const StoredValues& values) override;
    // Construction: takes lo and hi from the list of the input "Choice" feeds.
    void Open() override;

    // Audio thread.
    void LoadFromPatch(int32_t program, bool smooth) override;
    bool OnControllerValue(float normalised) override;
    // UI/control thread: the choice in decimal.
    std::string ValueText() const override;

    // Any thread: the choice the audio thread set last.
    int32_t Choice() const { return shown_choice_.load(); }
    int32_t Lo() const { return lo_; }
    int32_t Hi() const { return hi_; }

private:
    // Audio thread: outputs choice_ at the clock.
    void Output();
    void Publish();

    int16_t choice_ = 0;
    int16_t appearance_ = 0;
    bool show_title_ = true;
    int32_t lo_ = 0;
    int32_t hi_ = 0;
    std::atomic<int32_t> shown_choice_{0};
};

}  // namespace tl
