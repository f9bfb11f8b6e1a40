/*
 * Computes the view of a scrolling waveform once per frame and drives the layers that paint it.
 * init connects the controls of the group, while setup, resize and setTrack store their values and
 * pass the event on to the layers. For each frame onPreRender must run before draw: it turns the
 * control values into samples per pixel and a visible window around the play position, which the
 * layers read through the getters. When there is no position it leaves marker values behind that
 * make draw paint the first layer alone.
 */
#include "waveform/renderers/waveformwidgetrenderer.h"

#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>

#include "control/controlproxy.h"
#include "skin/skincontext.h"
#include "track/track.h"
#include "waveform/renderers/waveformrendererabstract.h"
#include "waveform/visualplayposition.h"
#include "waveform/waveform.h"

// The proxies stay null until init, which onPreRender checks. Zero track samples and a play
// position of -1 make a draw before the first frame paint only the first layer.
WaveformWidgetRenderer::WaveformWidgetRenderer(const char* group)
        : m_group(group),
          m_orientation(Qt::Horizontal),
          m_height(-1),
          m_width(-1),
          m_devicePixelRatio(1.0f),
          m_firstDisplayedPosition(0.0),
          m_lastDisplayedPosition(0.0),
          m_trackPixelCount(0.0),
          m_zoomFactor(1.0),
          m_rateAdjust(0.0),
          m_visualSamplePerPixel(1.0),
          m_audioSamplePerPixel(1.0),
          m_alphaBeatGrid(90),
          m_playPos(-1.0),
          m_playPosVSample(0),
          m_pRateControlObject(nullptr),
          m_rate(0.0),
          m_pRateRangeControlObject(nullptr),
          m_rateRange(0.0),
          m_pRateDirControlObject(nullptr),
          m_rateDir(0.0),
          m_pGainControlObject(nullptr),
          m_gain(1.0),
          m_pTrackSamplesControlObject(nullptr),
          m_trackSamples(0),
          m_scaleFactor(1.0),
          m_playMarkerPosition(0.5) {
}

WaveformWidgetRenderer::~WaveformWidgetRenderer() {
    // The stack owns its layers. The proxies are null if init never ran, and deleting null does
    // nothing.
    qDeleteAll(m_rendererStack);
    m_rendererStack.clear();
    delete m_pRateControlObject;
    delete m_pRateRangeControlObject;
    delete m_pRateDirControlObject;
    delete m_pGainControlObject;
    delete m_pTrackSamplesControlObject;
}

bool WaveformWidgetRenderer::init() {
    const QString group = QString::fromUtf8(m_group);
    m_visualPlayPosition = VisualPlayPosition::getVisualPlayPosition(group);

    // A second init replaces the proxies.
    delete m_pRateControlObject;
    delete m_pRateRangeControlObject;
    delete m_pRateDirControlObject;
    delete m_pGainControlObject;
    delete m_pTrackSamplesControlObject;
    m_pRateControlObject = new ControlProxy(group, QStringLiteral("rate"));
    m_pRateRangeControlObject = new ControlProxy(group, QStringLiteral("rateRange"));
    m_pRateDirControlObject = new ControlProxy(group, QStringLiteral("rate_dir"));
    m_pGainControlObject = new ControlProxy(group, QStringLiteral("total_gain"));
    m_pTrackSamplesControlObject = new ControlProxy(group, QStringLiteral("track_samples"));

    for (WaveformRendererAbstract* pLayer : qAsConst(m_rendererStack)) {
        // On failure the later layers stay uninitialised, but the new proxies remain until the
        // next init or the destructor.
        if (!pLayer->init()) {
            return false;
        }
    }
    return true;
}

void WaveformWidgetRenderer::setup(const QDomNode& node, const SkinContext& context) {
    m_scaleFactor = context.getScaleFactor();
    // Any value but "vertical", in whatever case, means horizontal.
    m_orientation = context.selectString(node, QStringLiteral("Orientation")).toLower() ==
                    QLatin1String("vertical")
            ? Qt::Vertical
            : Qt::Horizontal;
    // Must come before the layers' setup, where the mark range layer reads these colours. The
    // result can be ignored because setup fills in missing bands itself.
    m_colors.setup(node, context);
    for (WaveformRendererAbstract* pLayer : qAsConst(m_rendererStack)) {
        pLayer->setScaleFactor(m_scaleFactor);
        pLayer->setup(node, context);
    }
}

void WaveformWidgetRenderer::resize(int width, int height, float devicePixelRatio) {
    m_width = width;
    m_height = height;
    m_devicePixelRatio = devicePixelRatio;
    for (WaveformRendererAbstract* pLayer : qAsConst(m_rendererStack)) {
        // Marks cached images as stale, so that a layer such as the mark ranges remakes them at
        // its next draw, in the new size.
        pLayer->setDirty(true);
        pLayer->onResize();
    }
}

void WaveformWidgetRenderer::setTrack(TrackPointer track) {
    m_pTrack = std::move(track);
    // Read again at the next frame.
    m_trackSamples = -1;
    // The new track is already stored, so a layer that calls getTrack here gets that one.
    for (WaveformRendererAbstract* pLayer : qAsConst(m_rendererStack)) {
        pLayer->onSetTrack();
    }
}

void WaveformWidgetRenderer::setZoom(int zoom) {
    m_zoomFactor = qBound(static_cast<double>(kZoomMin),
            static_cast<double>(zoom),
            static_cast<double>(kZoomMax));
}

void WaveformWidgetRenderer::onPreRender(VSyncThread* vsyncThread) {
    if (!m_pTrackSamplesControlObject) {
        return;
    }
    // Truncated toward zero, in 64 bits.
    m_trackSamples = static_cast<qint64>(m_pTrackSamplesControlObject->get());
    // The other values keep their last state; draw tests the sample count before it uses them.
    if (m_trackSamples <= 0) {
        return;
    }

    m_rate = m_pRateControlObject->get();
    m_rateDir = m_pRateDirControlObject->get();
    m_rateRange = m_pRateRangeControlObject->get();
    m_gain = 2.0 * m_pGainControlObject->get();

    // Rate 0.5 with range 0.08 and direction 1 gives 0.04. The cap keeps 1 + m_rateAdjust above
    // zero when the direction is -1.
    m_rateAdjust = m_rateDir * std::min(m_rate * m_rateRange, 0.99);
    // An adjustment of 0.04 at zoom 2 and scale 1 gives 2.08. The floor keeps the result positive,
    // as it ends up in a divisor below.
    m_visualSamplePerPixel = std::max(0.01, (1.0 + m_rateAdjust) * m_zoomFactor / m_scaleFactor);

    ConstWaveformPointer pWaveform = m_pTrack ? m_pTrack->getWaveform() : ConstWaveformPointer();
    m_audioSamplePerPixel =
            pWaveform ? pWaveform->getAudioVisualRatio() * m_visualSamplePerPixel : 0.0;

    const double truePlayPos = m_visualPlayPosition
            ? m_visualPlayPosition->getAtNextVSync(vsyncThread)
            : -1.0;
    // Zero means no waveform and would be divided by below. The visible window is not updated on
    // this path.
    if (m_audioSamplePerPixel == 0.0 || truePlayPos == -1.0) {
        m_playPos = -1.0;
        return;
    }

    // Half the samples are frames, as both channels are counted: 20000000 samples at 100 frames
    // per pixel make 100000 pixels.
    m_trackPixelCount = static_cast<double>(m_trackSamples) * 0.5 / m_audioSamplePerPixel;
    // Whole pixels, so the waveform does not shimmer between frames.
    m_playPos = std::round(m_trackPixelCount * truePlayPos) / m_trackPixelCount;
    m_playPosVSample = static_cast<int>(m_playPos * m_trackPixelCount * m_visualSamplePerPixel);

    const double length = getLength();
    // 800 pixels out of 100000 are 0.008 of the track, so position 0.25 with a centred marker
    // shows 0.246 to 0.254. At position 0 the window starts at -0.004, so layers must cope with
    // values outside 0 to 1.
    m_firstDisplayedPosition = m_playPos - length / m_trackPixelCount * m_playMarkerPosition;
    m_lastDisplayedPosition =
            m_playPos + length / m_trackPixelCount * (1.0 - m_playMarkerPosition);
}

void WaveformWidgetRenderer::draw(QPainter* painter, QPaintEvent* event) {
    if (m_trackSamples <= 0 || m_playPos == -1.0) {
        // The layer added first serves as the background, so the order of the addRenderer calls
        // matters.
        if (!m_rendererStack.isEmpty()) {
            m_rendererStack.first()->draw(painter, event);
        }
        return;
    }

    for (WaveformRendererAbstract* pLayer : qAsConst(m_rendererStack)) {
        pLayer->draw(painter, event);
    }

    // Drawn after the layers, so the marker lies on top of them.
    painter->setPen(m_colors.getPlayPosColor());
    if (m_orientation == Qt::Horizontal) {
        const int x = static_cast<int>(m_width * m_playMarkerPosition);
        painter->drawLine(x, 0, x, m_height);
        // The half-transparent lines on both sides set the marker off from a waveform of similar
        // colour.
        painter->setOpacity(0.5);
        painter->setPen(m_colors.getBgColor());
        painter->drawLine(x + 1, 0, x + 1, m_height);
        painter->drawLine(x - 1, 0, x - 1, m_height);
    } else {
        const int y = static_cast<int>(m_height * m_playMarkerPosition);
        painter->drawLine(0, y, m_width, y);
        painter->setOpacity(0.5);
        painter->setPen(m_colors.getBgColor());
        painter->drawLine(0, y + 1, m_width, y + 1);
        painter->drawLine(0, y - 1, m_width, y - 1);
    }
}
