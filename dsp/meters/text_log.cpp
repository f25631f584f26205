/*
 * Moves lines through a ring guarded by two counters. Append fills a slot and then publishes it
 * with a release store of write_; Take copies the slot out and then frees it with a release store
 * of read_.
 */
#include "dsp/meters/text_log.h"

#include <algorithm>
#include <cstring>

namespace tl::dsp {

bool TextLog::Append(std::string_view line) {
    const uint32_t write = write_.load(std::memory_order_relaxed);
    // The counters are never reduced: 2^32 is a multiple of 256, so their unsigned difference
    // stays right across a wrap.
    if (write - read_.load(std::memory_order_acquire) >= uint32_t(kLines)) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    Line& slot = lines_[write % kLines];
    slot.length = int32_t(std::min(line.size(), size_t(kLineLength)));
    std::memcpy(slot.text.data(), line.data(), size_t(slot.length));
    write_.store(write + 1, std::memory_order_release);
    return true;
}

bool TextLog::Take(std::string& line) {
    const uint32_t read = read_.load(std::memory_order_relaxed);
    if (read == write_.load(std::memory_order_acquire)) return false;
    const Line& slot = lines_[read % kLines];
    line.assign(slot.text.data(), size_t(slot.length));
    read_.store(read + 1, std::memory_order_release);
    return true;
}

}  // namespace tl::dsp
