// One sample buffer: the engine's internal block length, 16-byte aligned,
// with slack past the end for routines that run a few samples over.
#pragma once

#include <cstdint>
#include <memory>

namespace tl {

class USampBlock {
public:
    static constexpr int32_t kSlackSamples = 8;

    // Construction: zeroed buffer of `size` samples (+ slack).
    explicit USampBlock(int32_t size);
    USampBlock(const USampBlock&) = delete;
    USampBlock& operator=(const USampBlock&) = delete;

    float* buffer() { return buffer_.get(); }
    const float* buffer() const { return buffer_.get(); }
    int32_t size() const { return size_; }

    // Audio thread.
    void Fill(float value);
    void Add(const USampBlock& other);
    void Copy(const USampBlock& other);  // size + slack samples
    bool IsConstant() const;             // every sample equals the first
    void Zero();

private:
    struct AlignedDelete {
        void operator()(float* p) const;
    };
    std::unique_ptr<float, AlignedDelete> buffer_;
    int32_t size_;
};

}  // namespace tl
