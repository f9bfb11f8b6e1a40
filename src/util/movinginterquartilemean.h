#pragma once

#include <list>
#include <queue>

// The mean of the middle half of the last maxSize values, with fractional
// weights for the two values at the quartile borders; robust against
// outliers. Used by one thread.
class MovingInterquartileMean {
  public:
    explicit MovingInterquartileMean(int maxSize);
    virtual ~MovingInterquartileMean() = default;

    // Adds the value (dropping the oldest one when the window overflows)
    // and returns the new mean.
    double insert(double value);
    // Cached until the next change.
    double mean();

    int size() const { return static_cast<int>(m_sortedValues.size()); }
    // The cached mean stays until values arrive again.
    void clear();

  private:
    double m_mean = 0.0;
    const int m_maxSize;
    std::list<double> m_sortedValues;
    // Positions in m_sortedValues, oldest first.
    std::queue<std::list<double>::iterator> m_insertionOrder;
    bool m_changed = true;
};
