#pragma once

#include <QMetaObject>
#include <QObject>

#include "waveform/renderers/waveformmarkset.h"
#include "waveform/renderers/waveformrendererabstract.h"

// The layer that draws the marks of a waveform display: each mark's image
// centred on the sample position its control reports. A hot cue's label
// and colour follow the track's cue of that number. GUI thread.
class WaveformRenderMark : public QObject, public WaveformRendererAbstract {
    Q_OBJECT
  public:
    explicit WaveformRenderMark(WaveformWidgetRenderer* pWaveformWidgetRenderer);
    ~WaveformRenderMark() override;

    void setup(const QDomNode& node, const SkinContext& context) override;
    void draw(QPainter* painter, QPaintEvent* event) override;
    // The images are rebuilt at the next draw.
    void onResize() override;
    void onSetTrack() override;

    const WaveformMarkSet& getMarks() const {
        return m_marks;
    }

  public slots:
    void slotCuesUpdated();

  private:
    void generateMarkImage(WaveformMark* pMark) const;

    WaveformMarkSet m_marks;
    QMetaObject::Connection m_cuesUpdatedConnection;
};
