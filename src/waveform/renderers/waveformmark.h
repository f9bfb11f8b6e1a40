#pragma once

#include <QImage>
#include <QString>
#include <Qt>
#include <memory>

#include "control/controlproxy.h"
#include "waveform/renderers/waveformmarkproperties.h"

class QDomNode;
class SkinContext;
class WaveformSignalColors;

// A mark at the sample position that one control reports (cue point, loop
// edge, hot cue), with the look its skin element gives. GUI thread.
class WaveformMark {
  public:
    // The control is the element's "Control"; "hotcue_<n>_position" makes
    // the mark hot cue n - 1.
    WaveformMark(const QString& group,
            const QDomNode& node,
            const SkinContext& context,
            const WaveformSignalColors& colors);
    // The control of the given hot cue (counted from 0); none for -1.
    WaveformMark(const QString& group,
            const QDomNode& node,
            const SkinContext& context,
            const WaveformSignalColors& colors,
            int hotCue);
    virtual ~WaveformMark();

    WaveformMark(const WaveformMark&) = delete;
    WaveformMark& operator=(const WaveformMark&) = delete;

    // Whether the position control exists.
    bool isValid() const {
        return m_pPositionCO && m_pPositionCO->valid();
    }
    // -1 when the position is not set (or without a control).
    double getSamplePosition() const {
        return isValid() ? m_pPositionCO->get() : -1.0;
    }
    ConfigKey getPositionKey() const {
        return m_pPositionCO ? m_pPositionCO->getKey() : ConfigKey();
    }
    int getHotCue() const {
        return m_iHotCue;
    }

    const WaveformMarkProperties& getProperties() const {
        return m_properties;
    }
    void setProperties(const WaveformMarkProperties& properties) {
        m_properties = properties;
    }

    // What the label image shows: the text, for a hot cue prefixed with its
    // number ("1: Intro", or "1" for an empty text), cut to 20 characters
    // plus "..." when longer than 23.
    QString getLabel() const;

    // The image the mark layer draws; null until generated and after every
    // resize of the display.
    const QImage& getImage() const {
        return m_image;
    }
    void clearImage() {
        m_image = QImage();
    }
    // Builds the image for a display of the given logical size: the skin's
    // pixmap when it loads, else a label with the text (or the plain shape
    // when the text is null), spanning the display across the time axis.
    void generateImage(Qt::Orientation orientation,
            int width,
            int height,
            float devicePixelRatio,
            double scaleFactor);

    // Connects the position control's value change to the receiver's slot
    // (a SLOT() string); false without a control.
    bool connectSamplePositionChanged(const QObject* pReceiver, const char* slot) const;

  private:
    std::unique_ptr<ControlProxy> m_pPositionCO;
    WaveformMarkProperties m_properties;
    int m_iHotCue;
    QImage m_image;
};
