/*
 * The window is held twice: as a sorted list of values and as a queue of iterators into that list
 * in arrival order, which lets the oldest value be erased without a search. This works because
 * list iterators survive insertions and erasures elsewhere. Each insertion marks the cached mean
 * stale and recomputes it at once.
 */
#include "util/movinginterquartilemean.h"

#include <algorithm>

MovingInterquartileMean::MovingInterquartileMean(int maxSize)
        : m_maxSize(maxSize) {
}

double MovingInterquartileMean::insert(double value) {
    m_changed = true;
    // Behind every value that is equal or smaller, so equal values keep
    // their arrival order.
    std::list<double>::iterator position;
    if (m_sortedValues.empty() || value < m_sortedValues.front()) {
        position = m_sortedValues.insert(m_sortedValues.begin(), value);
    } else if (value >= m_sortedValues.back()) {
        position = m_sortedValues.insert(m_sortedValues.end(), value);
    } else {
        const auto greater = std::upper_bound(
                m_sortedValues.begin(), m_sortedValues.end(), value);
        position = m_sortedValues.insert(greater, value);
    }
    m_insertionOrder.push(position);
    if (static_cast<int>(m_sortedValues.size()) > m_maxSize) {
        m_sortedValues.erase(m_insertionOrder.front());
        m_insertionOrder.pop();
    }
    return mean();
}

double MovingInterquartileMean::mean() {
    if (!m_changed || m_sortedValues.empty()) {
        return m_mean;
    }
    m_changed = false;
    const int n = static_cast<int>(m_sortedValues.size());
    // Up to four values are too few to trim, so all of them count equally.
    if (n <= 4) {
        double sum = 0.0;
        for (double value : m_sortedValues) {
            sum += value;
        }
        m_mean = sum / n;
    } else if (n % 4 == 0) {
        // With 8 values, 2 are skipped at each end and the middle 4 averaged.
        const int quarter = n / 4;
        auto it = std::next(m_sortedValues.begin(), quarter);
        double sum = 0.0;
        for (int i = 0; i < n / 2; ++i, ++it) {
            sum += *it;
        }
        m_mean = sum / (n / 2);
    } else {
        // With 5 values the quartile is 1.25 and the range 2.5; one value counts fully, and its
        // two neighbours weigh (2.5 - 1) / 2 = 0.75 each.
        const double quartile = n * 0.25;
        const double range = 2.0 * quartile;
        const int k = static_cast<int>(quartile);
        // Values that count fully, between the two border values.
        const int fullCount = n - 2 * k - 2;
        const double borderWeight = (range - fullCount) * 0.5;
        auto it = std::next(m_sortedValues.begin(), k);
        double sum = borderWeight * *it;
        ++it;
        for (int i = 0; i < fullCount; ++i, ++it) {
            sum += *it;
        }
        sum += borderWeight * *it;
        m_mean = sum / range;
    }
    return m_mean;
}

void MovingInterquartileMean::clear() {
    m_changed = true;
    m_sortedValues.clear();
    // Has to go together with the list, whose erased nodes these iterators pointed to.
    m_insertionOrder = {};
}
