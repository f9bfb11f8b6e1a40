#pragma once

#include <utility>

#include "util/types.h"

namespace tarvo {

// An owned block of samples from SampleUtil::alloc (16-byte aligned).
// Without samples the data is null and the size 0. Not copyable; swap or
// move it instead.
class SampleBuffer {
  public:
    // A view on samples that may be written; owns nothing.
    class WritableSlice {
      public:
        WritableSlice() = default;
        WritableSlice(CSAMPLE* data, SINT length)
                : m_data(data),
                  m_length(data ? length : 0) {
        }
        explicit WritableSlice(SampleBuffer& buffer)
                : WritableSlice(buffer.data(), buffer.size()) {
        }

        CSAMPLE* data() const { return m_data; }
        SINT length() const { return m_length; }
        bool empty() const { return m_length <= 0; }
        CSAMPLE& operator[](SINT index) const { return m_data[index]; }

      private:
        CSAMPLE* m_data = nullptr;
        SINT m_length = 0;
    };

    // A view on samples that may be read; owns nothing.
    class ReadableSlice {
      public:
        ReadableSlice() = default;
        ReadableSlice(const CSAMPLE* data, SINT length)
                : m_data(data),
                  m_length(data ? length : 0) {
        }
        explicit ReadableSlice(const SampleBuffer& buffer)
                : ReadableSlice(buffer.data(), buffer.size()) {
        }

        const CSAMPLE* data() const { return m_data; }
        SINT length() const { return m_length; }
        bool empty() const { return m_length <= 0; }
        const CSAMPLE& operator[](SINT index) const { return m_data[index]; }

      private:
        const CSAMPLE* m_data = nullptr;
        SINT m_length = 0;
    };

    SampleBuffer() = default;
    // Uninitialised samples; none for a size of 0 or less.
    explicit SampleBuffer(SINT size);
    SampleBuffer(SampleBuffer&& other) noexcept
            : m_data(std::exchange(other.m_data, nullptr)),
              m_size(std::exchange(other.m_size, 0)) {
    }
    SampleBuffer& operator=(SampleBuffer&& other) noexcept {
        swap(other);
        return *this;
    }
    SampleBuffer(const SampleBuffer&) = delete;
    SampleBuffer& operator=(const SampleBuffer&) = delete;
    virtual ~SampleBuffer();

    void swap(SampleBuffer& other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
    }

    CSAMPLE* data() { return m_data; }
    const CSAMPLE* data() const { return m_data; }
    CSAMPLE* data(SINT offset) { return m_data + offset; }
    const CSAMPLE* data(SINT offset) const { return m_data + offset; }
    SINT size() const { return m_size; }

    CSAMPLE& operator[](SINT index) { return m_data[index]; }
    const CSAMPLE& operator[](SINT index) const { return m_data[index]; }

    // Every sample set to 0.
    void clear();
    // Every sample set to the value.
    void fill(CSAMPLE value);

  private:
    CSAMPLE* m_data = nullptr;
    SINT m_size = 0;
};

inline void swap(SampleBuffer& lhs, SampleBuffer& rhs) noexcept {
    lhs.swap(rhs);
}

} // namespace tarvo
