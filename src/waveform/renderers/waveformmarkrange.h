#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <memory>

#include "control/controlproxy.h"

class QDomNode;
class SkinContext;
class WaveformSignalColors;

// A stretch of the track between two sample positions that controls
// report, for example the loop, in an active and a disabled look. Movable,
// not copyable. GUI thread.
class WaveformMarkRange {
  public:
    WaveformMarkRange(const QString& group,
            const QDomNode& node,
            const SkinContext& context,
            const WaveformSignalColors& colors);
    WaveformMarkRange(WaveformMarkRange&&) = default;
    WaveformMarkRange& operator=(WaveformMarkRange&&) = default;
    WaveformMarkRange(const WaveformMarkRange&) = delete;
    WaveformMarkRange& operator=(const WaveformMarkRange&) = delete;
    ~WaveformMarkRange();

    // The controls' values; -1 without the control.
    double start() const;
    double end() const;
    // True without an enabled control, else whether it is above 0.
    bool active() const;
    // Both ends set and apart.
    bool showRange() const;

    // Widget-sized fills of both colours at alpha 0.3, for the range layer.
    void generateImage(int width, int height);

    const QColor& activeColor() const {
        return m_activeColor;
    }
    const QColor& disabledColor() const {
        return m_disabledColor;
    }
    const QImage& activeImage() const {
        return m_activeImage;
    }
    const QImage& disabledImage() const {
        return m_disabledImage;
    }

    // Each null when the skin names no such control.
    ControlProxy* startControl() const {
        return m_markStartPointControl.get();
    }
    ControlProxy* endControl() const {
        return m_markEndPointControl.get();
    }
    ControlProxy* enabledControl() const {
        return m_markEnabledControl.get();
    }

  private:
    std::unique_ptr<ControlProxy> m_markStartPointControl;
    std::unique_ptr<ControlProxy> m_markEndPointControl;
    std::unique_ptr<ControlProxy> m_markEnabledControl;
    QColor m_activeColor;
    QColor m_disabledColor;
    QImage m_activeImage;
    QImage m_disabledImage;
};
