#pragma once

#include <QColor>
#include <QDomDocument>
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "skin/skincontext.h"
#include "test/unit/waveformrenderfixture.h"
#include "waveform/renderers/waveformwidgetrenderer.h"

// A renderer of the fixture's deck with the layers a test adds, set up
// from a skin node the test writes, sized, given a track and prepared for
// one frame; painted into an image or any paint device.
//
// start() and render() give a 10 s silent track at zoom 1, where one pixel
// is one visual sample, 200 track samples, with the play marker in the
// middle of the widget; build() and prepare() leave track and position to
// the test.
class WaveformLayerFixture : public WaveformRenderFixture {
  protected:
    static constexpr int kFrames = 441000;
    static constexpr double kTrackSamples = 2.0 * kFrames;
    static constexpr double kSamplesPerPixel = 200.0;
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 60;
    // The widget before any layer paints it.
    static const QColor kCanvas;

    // Opaque band colours that tell the layers apart in a picture.
    static QString bandColors() {
        return QStringLiteral(
                "<SignalColor>#ffffff</SignalColor>"
                "<SignalLowColor>#ff0000</SignalLowColor>"
                "<SignalMidColor>#00ff00</SignalMidColor>"
                "<SignalHighColor>#0000ff</SignalHighColor>"
                "<AxesColor>#ffff00</AxesColor>"
                "<PlayPosColor>#ff00ff</PlayPosColor>"
                "<BgColor>#000000</BgColor>");
    }

    // A display gain of 1.
    WaveformLayerFixture();
    ~WaveformLayerFixture() override;

    QDomElement node(const QString& children);

    // init, setup, resize and setTrack in the order a widget calls them.
    void build(WaveformWidgetRenderer* pRenderer, const QString& children, int width, int height);
    void build(const QString& children, int width, int height) {
        build(&m_renderer, children, width, height);
    }
    void prepare(WaveformWidgetRenderer* pRenderer, double playPosition);
    void prepare(double playPosition) {
        prepare(&m_renderer, playPosition);
    }

    // init, setup from a "<Visual>" node with these children, resize,
    // a generated silent track (unless the test loaded one) and the play
    // position; false when init fails.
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

    // Controls the deck does not have itself (equaliser display and kills),
    // deleted with the test.
    void addControl(const char* item, double value);

    QDomDocument m_document;
    SkinContext m_context;
    std::vector<std::unique_ptr<ControlObject>> m_controls;
    WaveformWidgetRenderer m_renderer;
    double m_playPosition;
};
