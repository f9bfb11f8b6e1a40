#pragma once

// A plain moving average over the last (at most 50) values, each divided
// by a divisor first. Used by one thread.
class MovingAverageFilter {
  public:
    static constexpr int kMaxLength = 50;

    MovingAverageFilter();

    // Stores value / divisor and returns the average of the window.
    double filter(double value);
    // Limited to [1, 50]; stored values and the write position stay.
    void setFilterLength(int length);

    int filterLength() const { return m_filterLength; }
    double lastAverage() const { return m_lastAverage; }

  private:
    int m_filterLength = kMaxLength;
    int m_writePosition = 0;
    double m_values[kMaxLength] = {};
    double m_divisor = 1.0;
    double m_lastAverage = 0.0;
};
