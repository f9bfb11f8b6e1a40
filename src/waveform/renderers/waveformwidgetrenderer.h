#pragma once

#include <QList>
#include <QSharedPointer>
#include <Qt>

#include "track/trackpointer.h"
#include "waveform/renderers/waveformsignalcolors.h"

class ControlProxy;
class QDomNode;
class QPainter;
class QPaintEvent;
class SkinContext;
class VSyncThread;
class VisualPlayPosition;
class WaveformRendererAbstract;

// The state of one scrolling waveform display and its ordered layer
// stack: the deck it shows, the track, the size, the skin colours, the
// zoom and, once per frame, the play position and the visible stretch of
// the track. Every waveform widget type derives from it. GUI thread only;
// engine values arrive through control proxies and the visual play
// position, both read without locks.
class WaveformWidgetRenderer {
  public:
    static constexpr int kZoomMin = 1;
    static constexpr int kZoomMax = 10;

    // The group text is owned by the caller and outlives the renderer.
    explicit WaveformWidgetRenderer(const char* group);
    virtual ~WaveformWidgetRenderer();
    WaveformWidgetRenderer(const WaveformWidgetRenderer&) = delete;
    WaveformWidgetRenderer& operator=(const WaveformWidgetRenderer&) = delete;

    // A hook for widget types; nothing calls it.
    virtual bool onInit() {
        return true;
    }

    // Creates the controls and initialises the layers in order; false at
    // the first layer that fails.
    bool init();
    void setup(const QDomNode& node, const SkinContext& context);
    void resize(int width, int height, float devicePixelRatio);
    void setTrack(TrackPointer track);
    // Clamped to [1, 10].
    void setZoom(int zoom);
    void setBeatGridAlpha(int alpha) {
        m_alphaBeatGrid = alpha;
    }
    // Callers clamp it to [0, 1].
    void setPlayMarkerPosition(double position) {
        m_playMarkerPosition = position;
    }

    // Once before each frame: reads the controls and the play position at
    // the next vertical sync.
    void onPreRender(VSyncThread* vsyncThread);
    // The layer stack and the play marker; only the background while no
    // position is known.
    void draw(QPainter* painter, QPaintEvent* event);

    // Takes ownership; drawn after the layers added before it.
    template<class Layer>
    Layer* addRenderer() {
        Layer* pLayer = new Layer(this);
        m_rendererStack.append(pLayer);
        return pLayer;
    }
    const QList<WaveformRendererAbstract*>& getRenderers() const {
        return m_rendererStack;
    }

    const char* getGroup() const {
        return m_group;
    }
    TrackPointer getTrack() const {
        return m_pTrack;
    }
    int getHeight() const {
        return m_height;
    }
    int getWidth() const {
        return m_width;
    }
    // Extent along the time axis and across it.
    int getLength() const {
        return m_orientation == Qt::Horizontal ? m_width : m_height;
    }
    int getBreadth() const {
        return m_orientation == Qt::Horizontal ? m_height : m_width;
    }
    float getDevicePixelRatio() const {
        return m_devicePixelRatio;
    }
    Qt::Orientation getOrientation() const {
        return m_orientation;
    }
    const WaveformSignalColors* getWaveformSignalColors() const {
        return &m_colors;
    }
    double getFirstDisplayedPosition() const {
        return m_firstDisplayedPosition;
    }
    double getLastDisplayedPosition() const {
        return m_lastDisplayedPosition;
    }
    double getTrackPixelCount() const {
        return m_trackPixelCount;
    }
    double getZoomFactor() const {
        return m_zoomFactor;
    }
    double getRateAdjust() const {
        return m_rateAdjust;
    }
    double getVisualSamplePerPixel() const {
        return m_visualSamplePerPixel;
    }
    double getAudioSamplePerPixel() const {
        return m_audioSamplePerPixel;
    }
    // -1 while no position is known.
    double getPlayPos() const {
        return m_playPos;
    }
    int getPlayPosVSample() const {
        return m_playPosVSample;
    }
    double getGain() const {
        return m_gain;
    }
    // Both channels counted; -1 from setTrack until the next frame.
    qint64 getTrackSamples() const {
        return m_trackSamples;
    }
    double getPlayMarkerPosition() const {
        return m_playMarkerPosition;
    }
    int getBeatGridAlpha() const {
        return m_alphaBeatGrid;
    }
    double getScaleFactor() const {
        return m_scaleFactor;
    }

    // A position of the track (0 to 1) as a pixel offset from the leading
    // edge of the widget.
    double transformPositionInRendererWorld(double position) const {
        return m_trackPixelCount * (position - m_firstDisplayedPosition);
    }
    // A sample position of the track as a pixel offset.
    double transformSamplePositionInRendererWorld(double samplePosition) const {
        return m_trackSamples > 0
                ? transformPositionInRendererWorld(samplePosition / m_trackSamples)
                : 0.0;
    }

  protected:
    const char* const m_group;
    TrackPointer m_pTrack;
    QList<WaveformRendererAbstract*> m_rendererStack;
    Qt::Orientation m_orientation;
    int m_height;
    int m_width;
    float m_devicePixelRatio;
    WaveformSignalColors m_colors;

    double m_firstDisplayedPosition;
    double m_lastDisplayedPosition;
    double m_trackPixelCount;

    double m_zoomFactor;
    double m_rateAdjust;
    double m_visualSamplePerPixel;
    double m_audioSamplePerPixel;

    int m_alphaBeatGrid;

    QSharedPointer<VisualPlayPosition> m_visualPlayPosition;
    double m_playPos;
    int m_playPosVSample;
    ControlProxy* m_pRateControlObject;
    double m_rate;
    ControlProxy* m_pRateRangeControlObject;
    double m_rateRange;
    ControlProxy* m_pRateDirControlObject;
    double m_rateDir;
    ControlProxy* m_pGainControlObject;
    double m_gain;
    ControlProxy* m_pTrackSamplesControlObject;
    // 64 bits: four hours at 96 kHz stereo pass 2^31 samples.
    qint64 m_trackSamples;
    double m_scaleFactor;
    double m_playMarkerPosition;
};
