#include "util/movingaveragefilter.h"

MovingAverageFilter::MovingAverageFilter() = default;

double MovingAverageFilter::filter(double value) {
    // After a shorter length the position may lie beyond the window once;
    // it is still inside the buffer and comes back by the modulo.
    m_values[m_writePosition] = value / m_divisor;
    m_writePosition = (m_writePosition + 1) % m_filterLength;
    double sum = 0.0;
    for (int i = 0; i < m_filterLength; ++i) {
        sum += m_values[i];
    }
    m_lastAverage = sum / m_filterLength;
    return m_lastAverage;
}

void MovingAverageFilter::setFilterLength(int length) {
    if (length > kMaxLength) {
        m_filterLength = kMaxLength;
    } else if (length <= 0) {
        m_filterLength = 1;
    } else {
        m_filterLength = length;
    }
}
