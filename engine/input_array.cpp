/*
 * Keeps the wires of multi-input plugs in vectors, matched by the address of their Link.
 */
#include "engine/input_array.h"

#include <algorithm>

namespace tl {

void InputArray_Float::Add(Link* link, const USampBlock* block) {
    // May move the entries, so a pointer from Find does not outlive an Add or Remove.
    entries_.push_back({link, block, 0.0f, ST_STOP});
}

void InputArray_Float::Remove(Link* link) {
    std::erase_if(entries_, [link](const Entry& e) { return e.link == link; });
}

InputArray_Float::Entry* InputArray_Float::Find(const Link* link) {
    for (Entry& e : entries_)
        if (e.link == link) return &e;
    return nullptr;
}

// Each reader has its own heap object, which keeps its address when the vector moves its entries.
void InputArray_Midi2::Add(Link* link, UMidiBuffer* source) {
    auto reader = std::make_unique<midi_input>();
    reader->SetBuffer(source);
    entries_.push_back({link, std::move(reader)});
}

void InputArray_Midi2::Remove(Link* link) {
    std::erase_if(entries_, [link](const Entry& e) { return e.link == link; });
}

}  // namespace tl
