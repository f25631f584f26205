// "Text Entry": a panel text field whose text, one per program, goes out on
// "Text Out" (a file name, a command line). It follows program changes but
// no controllers.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/controls/program_texts.h"
#include "engine/controls/ug_control.h"

namespace tl {

class ug_text_entry : public ug_control {
public:
    enum TextPlug : int32_t {
        kTextOut = kControlPlugCount,
        kShowTitle,
    };

    ug_text_entry();
    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_text_entry>(); }
    // Construction.
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_text_entry"; }
    void ListInterface(InterfaceList& list) override;
    // Construction: the texts of every program; the output starts with the
    // current program's, so the inputs it drives open with it.
    void TakeStoredValues(const StoredValues& values) override;

    // Host or UI thread.
    void StoreProgramText(int32_t program, const std::string& text) override;
    // Audio thread.
    void LoadFromPatch(int32_t program, bool smooth) override;

    // Audio thread (tests: the engine stopped): the text on "Text Out".
    const std::string& Text() const { return text_; }

private:
    std::string text_;
    bool show_title_ = true;
    ProgramTexts texts_;
};

}  // namespace tl
