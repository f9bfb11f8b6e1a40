#pragma once

#include <QColor>
#include <QDomDocument>
#include <QImage>
#include <QString>

#include "skin/skincontext.h"
#include "test/unit/waveformrenderfixture.h"
#include "waveform/renderers/waveformwidgetrenderer.h"

// A display of the fixture's deck with the layers a test adds, read from
// a skin node the test writes. The track lasts 10 s; at zoom 1 one pixel
// is one visual sample, 200 track samples, and the play marker sits in the
// middle of the widget.
class WaveformLayerFixture : public WaveformRenderFixture {
  protected:
    static constexpr int kFrames = 441000;
    static constexpr double kTrackSamples = 2.0 * kFrames;
    static constexpr double kSamplesPerPixel = 200.0;
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 60;
    // The widget before any layer paints it.
    static const QColor kCanvas;

    WaveformLayerFixture();
    ~WaveformLayerFixture() override;

    // init, setup from a "<Visual>" node with these children, resize,
    // a generated silent track and the play position; false when init
    // fails.
    bool start(const QString& skinChildren,
            int width = kWidth,
            int height = kHeight,
            double playPosition = 0.5,
            float devicePixelRatio = 1.0f);
    // One frame: the preparation, then the layers into a fresh image of
    // the widget's size times its device pixel ratio.
    QImage render();

    // The track sample under a pixel along the time axis, at zoom 1.
    double sampleAt(double pixel) const;
    // The pixel along the time axis of a track sample, at zoom 1.
    double pixelAt(double sample) const;

    static bool isCanvas(const QColor& color) {
        return color == kCanvas;
    }

    QDomDocument m_document;
    SkinContext m_context;
    WaveformWidgetRenderer m_renderer;
    double m_playPosition;
};
