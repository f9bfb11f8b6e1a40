#pragma once

#include <QMetaType>
#include <QString>

class QDebug;

namespace tarvo {

// Loudness correction of a track or album: a linear gain ratio and the
// linear sample peak (1.0 = full scale). Plain value, no locking.
class ReplayGain final {
  public:
    static constexpr double kRatioUndefined = 0.0;
    static constexpr float kPeakUndefined = -1.0f;

    ReplayGain() = default;
    ReplayGain(double ratio, float peak)
            : m_ratio(ratio),
              m_peak(peak) {
    }

    static bool isValidRatio(double ratio) {
        return ratio > kRatioUndefined;
    }
    bool hasRatio() const {
        return isValidRatio(m_ratio);
    }
    double getRatio() const {
        return m_ratio;
    }
    void setRatio(double ratio) {
        m_ratio = ratio;
    }
    void resetRatio() {
        m_ratio = kRatioUndefined;
    }

    static bool isValidPeak(float peak) {
        return peak >= 0.0f;
    }
    bool hasPeak() const {
        return isValidPeak(m_peak);
    }
    float getPeak() const {
        return m_peak;
    }
    void setPeak(float peak) {
        m_peak = peak;
    }
    void resetPeak() {
        m_peak = kPeakUndefined;
    }

    // Gain texts are decibels with an optional " dB" unit; peaks are plain
    // numbers. Parsing is locale-independent and ignores surrounding blanks.
    static double ratioFromString(const QString& dbGain, bool* pValid = nullptr);
    static QString ratioToString(double ratio);
    static double normalizeRatio(double ratio);

    static float peakFromString(const QString& strPeak, bool* pValid = nullptr);
    static QString peakToString(float peak);
    static float normalizePeak(float peak);

  private:
    double m_ratio = kRatioUndefined;
    float m_peak = kPeakUndefined;
};

inline bool operator==(const ReplayGain& lhs, const ReplayGain& rhs) {
    return lhs.getRatio() == rhs.getRatio() && lhs.getPeak() == rhs.getPeak();
}
inline bool operator!=(const ReplayGain& lhs, const ReplayGain& rhs) {
    return !(lhs == rhs);
}

} // namespace tarvo

QDebug operator<<(QDebug dbg, const tarvo::ReplayGain& replayGain);

Q_DECLARE_TYPEINFO(tarvo::ReplayGain, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(tarvo::ReplayGain)
