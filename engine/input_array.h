// Value objects of multi-input plugs: one entry per connected wire.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/engine_types.h"
#include "engine/midi_buffer.h"

namespace tl {

class USampBlock;
struct Link;

class InputArray_Float {
public:
    struct Entry {
        Link* link;
        const USampBlock* block;
        float static_value;  // value while the wire is not streaming
        int32_t status;
    };
    // Construction.
    void Add(Link* link, const USampBlock* block);
    void Remove(Link* link);
    // Audio thread.
    Entry* Find(const Link* link);
    std::vector<Entry>& entries() { return entries_; }
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

class InputArray_Midi2 {
public:
    struct Entry {
        Link* link;
        std::unique_ptr<midi_input> reader;
    };
    // Construction.
    void Add(Link* link, UMidiBuffer* source);
    void Remove(Link* link);
    size_t size() const { return entries_.size(); }
    // Audio thread.
    midi_input& reader(size_t i) { return *entries_[i].reader; }

private:
    std::vector<Entry> entries_;
};

}  // namespace tl
