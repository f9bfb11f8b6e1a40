#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tarvominimal {

// Cuts a stream of samples into overlapping frames of one window size that
// start one hop apart. The window starts with (window - hop) zeros, so the
// first frame ends with the stream's first hop of samples.
class FrameBuffer {
  public:
    FrameBuffer(int windowSize, int hopSize)
            : m_window(static_cast<size_t>(windowSize)),
              m_hop(static_cast<size_t>(hopSize)),
              m_buffer(m_window) {
        reset();
    }

    void reset() {
        std::fill(m_buffer.begin(), m_buffer.end(), 0.0f);
        m_fill = m_window - m_hop;
    }

    // Calls onFrame(const float* frame) for every frame that is complete.
    template<typename OnFrame>
    void push(const float* samples, size_t count, OnFrame&& onFrame) {
        while (count > 0) {
            const size_t take = std::min(count, m_window - m_fill);
            std::copy(samples, samples + take, m_buffer.begin() + m_fill);
            m_fill += take;
            samples += take;
            count -= take;
            if (m_fill == m_window) {
                onFrame(static_cast<const float*>(m_buffer.data()));
                std::copy(m_buffer.begin() + m_hop, m_buffer.end(), m_buffer.begin());
                m_fill = m_window - m_hop;
            }
        }
    }

  private:
    size_t m_window;
    size_t m_hop;
    std::vector<float> m_buffer;
    size_t m_fill = 0;
};

} // namespace tarvominimal
