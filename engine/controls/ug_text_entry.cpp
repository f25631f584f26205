/*
 * Makes text_ the storage behind the "Text Out" plug, so loading a program's text into it already
 * changes the output. A status then only has to tell the receivers.
 */
#include "engine/controls/ug_text_entry.h"

#include "engine/tl_audio_master.h"

namespace tl {

ug_text_entry::ug_text_entry() { SetFlag(UG_NEVER_SUSPEND, true); }

void ug_text_entry::ListInterface(InterfaceList& list) {
    ug_control::ListInterface(list);
    list.Add(kTextOut, ValuePlug(&text_, DR_OUT, DT_TEXT, "Text Out", "0"));
    list.Add(kShowTitle, ValuePlug(&show_title_, DR_PARAMETER, DT_BOOL, "Show Title On Panel", "1", "", 0,
                                   "Leaves control's title blank on Control Panel"));
}

void ug_text_entry::TakeStoredValues(const StoredValues& values) {
    ug_control::TakeStoredValues(values);
    texts_.Assign(values.texts, text_);
    texts_.Load(ResolveProgram(-1), text_);
}

void ug_text_entry::StoreProgramText(int32_t program, const std::string& text) { texts_.Store(program, text); }

void ug_text_entry::LoadFromPatch(int32_t program, bool) {
    // Before UG_OPEN is set the text may be loaded but no status goes out; the same holds whenever
    // Load returns false.
    if (!texts_.Load(ResolveProgram(program), text_) || !(flags & UG_OPEN)) return;
    Wake();
    SendStatus(GetPlug(kTextOut), clock, ST_ONE_OFF);
}

}  // namespace tl
