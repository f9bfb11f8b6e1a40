#pragma once

#include <QColor>

class QDomNode;
class SkinContext;

// The waveform colours of one skin node, with the missing ones derived or
// defaulted, shared by every layer of a waveform and by the overview. GUI
// thread.
class WaveformSignalColors {
  public:
    WaveformSignalColors() = default;
    virtual ~WaveformSignalColors() = default;

    // True only when the skin gave a valid signal colour and valid low, mid
    // and high colours; otherwise the missing bands are derived from the
    // signal colour (green when that is missing too).
    bool setup(const QDomNode& node, const SkinContext& context);

    const QColor& getSignalColor() const {
        return m_signalColor;
    }
    const QColor& getLowColor() const {
        return m_lowColor;
    }
    const QColor& getMidColor() const {
        return m_midColor;
    }
    const QColor& getHighColor() const {
        return m_highColor;
    }
    const QColor& getRgbLowColor() const {
        return m_rgbLowColor;
    }
    const QColor& getRgbMidColor() const {
        return m_rgbMidColor;
    }
    const QColor& getRgbHighColor() const {
        return m_rgbHighColor;
    }
    const QColor& getAxesColor() const {
        return m_axesColor;
    }
    const QColor& getPlayPosColor() const {
        return m_playPosColor;
    }
    const QColor& getPlayedOverlayColor() const {
        return m_playedOverlayColor;
    }
    const QColor& getBgColor() const {
        return m_bgColor;
    }

  private:
    void fallBackFromSignalColor();
    void fallBackDefaultColor();

    QColor m_signalColor;
    QColor m_lowColor;
    QColor m_midColor;
    QColor m_highColor;
    QColor m_rgbLowColor;
    QColor m_rgbMidColor;
    QColor m_rgbHighColor;
    QColor m_axesColor;
    QColor m_playPosColor;
    QColor m_playedOverlayColor;
    QColor m_bgColor;
};
