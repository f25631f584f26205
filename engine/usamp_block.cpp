/*
 * Holds float samples in 16-byte aligned memory with kSlackSamples floats past size().
 * Construction and Copy cover that slack; Fill, Add and IsConstant stop at size().
 */
#include "engine/usamp_block.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tl {

namespace {
constexpr std::align_val_t kAlignment{16};
}

// Memory from aligned new[] must go back through the matching aligned delete[].
void USampBlock::AlignedDelete::operator()(float* p) const { ::operator delete[](p, kAlignment); }

USampBlock::USampBlock(int32_t size) : size_(size > 0 ? size : 0) {
    size_t count = size_t(size_) + kSlackSamples;
    buffer_.reset(static_cast<float*>(::operator new[](count * sizeof(float), kAlignment)));
    std::fill_n(buffer_.get(), count, 0.0f);
}

void USampBlock::Fill(float value) { std::fill_n(buffer_.get(), size_, value); }

void USampBlock::Add(const USampBlock& other) {
    float* d = buffer_.get();
    const float* s = other.buffer();
    int32_t n = std::min(size_, other.size_);
    for (int32_t i = 0; i < n; ++i) d[i] += s[i];
}

void USampBlock::Copy(const USampBlock& other) {
    // Copying between blocks of 64 and 32 samples moves 32 + 8 = 40 floats.
    std::memcpy(buffer_.get(), other.buffer(), size_t(std::min(size_, other.size_) + kSlackSamples) * sizeof(float));
}

bool USampBlock::IsConstant() const {
    const float* b = buffer_.get();
    for (int32_t i = 1; i < size_; ++i)
        if (b[i] != b[0]) return false;
    return true;
}

void USampBlock::Zero() { Fill(0.0f); }

}  // namespace tl
