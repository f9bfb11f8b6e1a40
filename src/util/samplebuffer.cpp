/*
 * Allocates and frees a buffer's samples through SampleUtil.
 */
#include "util/samplebuffer.h"

#include <algorithm>

#include "util/sampleutil.h"

namespace tarvo {

SampleBuffer::SampleBuffer(SINT size) {
    if (size > 0) {
        m_data = SampleUtil::alloc(size);
        // A failed allocation leaves the size at 0, so clear and fill touch nothing.
        if (m_data) {
            m_size = size;
        }
    }
}

SampleBuffer::~SampleBuffer() {
    SampleUtil::free(m_data);
}

void SampleBuffer::clear() {
    SampleUtil::clear(m_data, m_size);
}

void SampleBuffer::fill(CSAMPLE value) {
    std::fill_n(m_data, m_size, value);
}

} // namespace tarvo
