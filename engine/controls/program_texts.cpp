/*
 * Passes changed program texts to the audio thread without a lock on its side. Store leaves a
 * record in the program's slot; Load swaps the text in and sends the record back through a ring,
 * to be deleted by a later Store or the destructor. Assign sizes the slots, so it must come first
 * and must not overlap the other calls.
 */
#include "engine/controls/program_texts.h"

#include <algorithm>

namespace tl {

namespace {
// One slot stays empty to tell a full ring from an empty one, so kMaxPrograms + 1 records fit.
constexpr int32_t kRing = ProgramTexts::kMaxPrograms + 2;
}

ProgramTexts::~ProgramTexts() {
    FreeReturned();
    for (int32_t p = 0; p < size(); ++p) delete incoming_[size_t(p)].load();
}

void ProgramTexts::Assign(const std::vector<std::string>& texts, std::string& output) {
    texts_.assign(texts.begin(), texts.begin() + std::min<ptrdiff_t>(ptrdiff_t(texts.size()), kMaxPrograms));
    incoming_ = std::make_unique<std::atomic<Record*>[]>(texts_.size());
    size_t longest = 0;
    for (const std::string& t : texts_) longest = std::max(longest, t.size());
    output.reserve(longest);
}

void ProgramTexts::FreeReturned() {
    int32_t read = returned_read_.load(std::memory_order_relaxed);
    const int32_t write = returned_write_.load(std::memory_order_acquire);
    for (; read != write; read = (read + 1) % kRing) delete returned_[size_t(read)];
    returned_read_.store(read, std::memory_order_release);
}

void ProgramTexts::Store(int32_t program, const std::string& text) {
    if (program < 0 || program >= size()) return;
    std::lock_guard<std::mutex> lock(store_mutex_);
    FreeReturned();
    auto* record = new Record{text, {}};
    // Room for the whole text lets Load enlarge output by swapping buffers instead of allocating.
    record->room.reserve(text.size());
    // A record the audio thread has not taken yet is simply replaced.
    delete incoming_[size_t(program)].exchange(record, std::memory_order_acq_rel);
}

bool ProgramTexts::Load(int32_t program, std::string& output) {
    if (texts_.empty()) return false;
    program = std::clamp(program, 0, size() - 1);
    const int32_t write = returned_write_.load(std::memory_order_relaxed);
    const int32_t next = (write + 1) % kRing;
    // With the return ring full the new text waits for the next load.
    if (next != returned_read_.load(std::memory_order_acquire)) {
        if (Record* record = incoming_[size_t(program)].exchange(nullptr, std::memory_order_acq_rel)) {
            texts_[size_t(program)].swap(record->text);
            if (record->room.capacity() > output.capacity()) output.swap(record->room);
            returned_[size_t(write)] = record;
            // The release store comes after the slot is written, so FreeReturned, which acquires
            // this index, sees the record.
            returned_write_.store(next, std::memory_order_release);
        }
    }
    output.assign(texts_[size_t(program)]);
    return true;
}

}  // namespace tl
