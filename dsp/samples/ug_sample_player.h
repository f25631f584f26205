// "Sample Player obsolete": kept so that old patches load. It lists a note
// source's plugs, a file name and two outputs, and makes no sound: notes
// reach it and are ignored.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/midi/ug_notesource.h"

namespace tl {

class ug_sample_player : public ug_notesource {
public:
    enum Plug : int32_t { kFileName = kNoteSourcePlugCount, kLeftOut, kRightOut };

    static std::unique_ptr<ug_base> Create() { return std::make_unique<ug_sample_player>(); }
    // Construction.
    std::unique_ptr<ug_base> CreateInstance() const override { return Create(); }
    std::string_view ClassName() const override { return "ug_sample_player"; }
    void ListInterface(InterfaceList& list) override;
    void Open() override;

protected:
    // Audio thread: no voices are given out.
    void StartNote(SampleTime, int32_t, int32_t, int32_t) override {}
    void EndNote(SampleTime, int32_t, int32_t, int32_t) override {}

private:
    std::string file_name_;
    float* left_ = nullptr;
    float* right_ = nullptr;
};

}  // namespace tl
