/*
 * Sets up a waveform renderer for one deck, paints a frame into an image and converts between
 * pixels and track samples. start() stores the play position that sampleAt() and pixelAt() read
 * together with the renderer's size, so a test calls start() before either of them. build() and
 * prepare() leave that stored position as it is.
 */
#include "test/unit/waveformlayerfixture.h"

#include <gtest/gtest.h>

#include <QPainter>

const QColor WaveformLayerFixture::kCanvas(10, 20, 30);

WaveformLayerFixture::WaveformLayerFixture()
        : m_context(config(), QStringLiteral("skin.xml")),
          m_renderer(kGroup),
          m_playPosition(0.5) {
    ControlObject::set(ConfigKey(kGroup, "total_gain"), 0.5);
}

WaveformLayerFixture::~WaveformLayerFixture() = default;

// Parses into the shared m_document, whose earlier content each call replaces.
QDomElement WaveformLayerFixture::node(const QString& children) {
    m_document.setContent(QStringLiteral("<Visual>") + children + QStringLiteral("</Visual>"));
    return m_document.documentElement();
}

void WaveformLayerFixture::build(
        WaveformWidgetRenderer* pRenderer, const QString& children, int width, int height) {
    pRenderer->init();
    pRenderer->setup(node(children), m_context);
    pRenderer->resize(width, height, 1.0f);
    pRenderer->setTrack(m_pTrack);
}

void WaveformLayerFixture::prepare(WaveformWidgetRenderer* pRenderer, double playPosition) {
    setPlayPosition(playPosition);
    pRenderer->onPreRender(&m_vsyncThread);
}

bool WaveformLayerFixture::start(
        const QString& skinChildren,
        int width,
        int height,
        double playPosition,
        float devicePixelRatio) {
    EXPECT_TRUE(m_document.setContent(
            QStringLiteral("<Visual>") + skinChildren + QStringLiteral("</Visual>")));
    if (!m_renderer.init()) {
        return false;
    }
    m_renderer.setup(m_document.documentElement(), m_context);
    m_renderer.resize(width, height, devicePixelRatio);
    // A track the test loaded beforehand, or one left from an earlier start(), is kept.
    if (!m_pTrack) {
        loadGeneratedTrack(kFrames, [](int) { return WaveformData(); });
    }
    m_renderer.setTrack(m_pTrack);
    m_playPosition = playPosition;
    setPlayPosition(playPosition);
    return true;
}

QImage WaveformLayerFixture::render() {
    m_renderer.onPreRender(&m_vsyncThread);
    const float ratio = m_renderer.getDevicePixelRatio();
    // Counted in device pixels: a widget of 400 by 60 at ratio 2 needs an image of 800 by 120, on
    // which the painter still works in widget coordinates.
    QImage image(static_cast<int>(m_renderer.getWidth() * ratio),
            static_cast<int>(m_renderer.getHeight() * ratio),
            QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised pixels.
    image.fill(kCanvas);
    QPainter painter(&image);
    m_renderer.draw(&painter, nullptr);
    painter.end();
    return image;
}

// At position 0.5 the play marker of a widget 400 pixels long is on sample 441000, so pixel 275
// gives 441000 + (275 - 200) * 200 = 456000.
double WaveformLayerFixture::sampleAt(double pixel) const {
    return m_playPosition * kTrackSamples +
            (pixel - m_renderer.getLength() * m_renderer.getPlayMarkerPosition()) *
            kSamplesPerPixel;
}

double WaveformLayerFixture::pixelAt(double sample) const {
    return (sample - m_playPosition * kTrackSamples) / kSamplesPerPixel +
            m_renderer.getLength() * m_renderer.getPlayMarkerPosition();
}

void WaveformLayerFixture::addControl(const char* item, double value) {
    m_controls.push_back(std::make_unique<ControlObject>(ConfigKey(kGroup, item)));
    m_controls.back()->set(value);
}
