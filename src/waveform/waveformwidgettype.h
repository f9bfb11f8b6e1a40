#pragma once

#include <QString>
#include <utility>

// The waveform widget types, numbered as the "[Waveform]" "WaveformType"
// setting stores them.
class WaveformWidgetType {
  public:
    enum Type {
        EmptyWaveform = 0,
        // 1 names no widget of its own and builds the empty one.
        SoftwareWaveform = 2,
        QtSimpleWaveform = 3,
        QtWaveform = 4,
        GLSimpleWaveform = 5,
        GLFilteredWaveform = 6,
        GLSLFilteredWaveform = 7,
        HSVWaveform = 8,
        GLVSyncTest = 9,
        RGBWaveform = 10,
        GLRGBWaveform = 11,
        GLSLRGBWaveform = 12,
        Count_WaveformwidgetType = 13,
    };
};

// One type the user can choose.
class WaveformWidgetTypeHandle {
  public:
    WaveformWidgetTypeHandle() = default;
    WaveformWidgetTypeHandle(WaveformWidgetType::Type type, QString displayName)
            : m_type(type),
              m_displayName(std::move(displayName)) {
    }

    WaveformWidgetType::Type getType() const {
        return m_type;
    }
    const QString& getDisplayName() const {
        return m_displayName;
    }

  private:
    WaveformWidgetType::Type m_type = WaveformWidgetType::Count_WaveformwidgetType;
    QString m_displayName;
};
