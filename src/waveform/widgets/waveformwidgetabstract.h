#pragma once

#include "util/duration.h"
#include "waveform/renderers/waveformwidgetrenderer.h"
#include "waveform/waveformwidgettype.h"
#include "widget/viewerwaveformwidget.h"

class QWidget;
class VSyncThread;

// The waveform state and layer stack of one widget type, joined with its
// Qt widget by the concrete classes (which derive first from the Qt
// widget). The viewer that hosts it sees it as a ViewerWaveformWidget.
// GUI thread only.
class WaveformWidgetAbstract : public WaveformWidgetRenderer, public ViewerWaveformWidget {
  public:
    explicit WaveformWidgetAbstract(const char* group);
    ~WaveformWidgetAbstract() override;

    virtual WaveformWidgetType::Type getType() const = 0;

    bool isValid() const {
        return m_widget && m_initSuccess;
    }

    // The per-frame preparation for the next vertical sync.
    virtual void preRender(VSyncThread* vsyncThread);
    // Repaints the widget at once; the time the widget type spent before
    // drawing (zero for the plain types).
    virtual tarvo::Duration render();
    // The Qt widget, then the renderer at the widget's device pixel ratio.
    void resize(int width, int height) override;
    // Stores and returns the widget's own QWidget part.
    virtual QWidget* castToQWidget() = 0;

    // The viewer's view of it.
    QWidget* getWidget() override {
        return m_widget;
    }
    Qt::Orientation getOrientation() const override {
        return WaveformWidgetRenderer::getOrientation();
    }
    double getZoomFactor() const override {
        return WaveformWidgetRenderer::getZoomFactor();
    }
    double getAudioSamplePerPixel() const override {
        return WaveformWidgetRenderer::getAudioSamplePerPixel();
    }
    void setZoom(int zoom) override {
        WaveformWidgetRenderer::setZoom(zoom);
    }
    void setPlayMarkerPosition(double position) override {
        WaveformWidgetRenderer::setPlayMarkerPosition(position);
    }
    void setBeatGridAlpha(int alpha) override {
        WaveformWidgetRenderer::setBeatGridAlpha(alpha);
    }
    void setup(const QDomNode& node, const SkinContext& context) override {
        WaveformWidgetRenderer::setup(node, context);
    }
    void setTrack(TrackPointer pTrack) override {
        WaveformWidgetRenderer::setTrack(std::move(pTrack));
    }

  protected:
    QWidget* m_widget;
    bool m_initSuccess;
};
