/*
 * Paints one range of the waveform overview, giving each of the two channels in a column its own
 * colour and its own half of the image. Band values weight the three skin colours, the brightest
 * component is scaled to full, and the overall level sets only the line's length.
 */
#include "widget/woverviewrgb.h"

#include <QPainter>
#include <algorithm>

#include "util/scopedtimer.h"

namespace {

constexpr int kImageHeight = 510;

struct Rgb {
    qreal r = 0.0;
    qreal g = 0.0;
    qreal b = 0.0;
};

Rgb components(const QColor& color) {
    Rgb rgb;
    color.getRgbF(&rgb.r, &rgb.g, &rgb.b);
    return rgb;
}

} // namespace

WOverviewRGB::WOverviewRGB(const char* pGroup, UserSettingsPointer pConfig, QWidget* pParent)
        : WOverview(pGroup, pConfig, pParent) {
}

bool WOverviewRGB::drawNextPixmapPart() {
    ScopedTimer t("WOverviewRGB::drawNextPixmapPart");
    int first = 0;
    int completion = 0;
    // The height grows with the device pixel ratio, and so do the line lengths below; scaling just
    // one of them would change how much of the image a level fills.
    if (!beginNextPixmapPart(
                static_cast<int>(kImageHeight * m_devicePixelRatio), &first, &completion)) {
        return false;
    }

    QPainter painter(&m_waveformSourceImage);
    painter.translate(0.0, m_waveformSourceImage.height() * 0.5);

    const Rgb low = components(m_signalColors.getRgbLowColor());
    const Rgb mid = components(m_signalColors.getRgbMidColor());
    const Rgb high = components(m_signalColors.getRgbHighColor());
    QColor color;
    for (int i = first; i < completion; i += 2) {
        const qreal x = i / 2;
        for (int channel = 0; channel < 2; ++channel) {
            const int entry = i + channel;
            const qreal lowValue = m_pWaveform->getLow(entry);
            const qreal midValue = m_pWaveform->getMid(entry);
            const qreal highValue = m_pWaveform->getHigh(entry);
            const qreal red = lowValue * low.r + midValue * mid.r + highValue * high.r;
            const qreal green = lowValue * low.g + midValue * mid.g + highValue * high.g;
            const qreal blue = lowValue * low.b + midValue * mid.b + highValue * high.b;
            const qreal maximum = std::max({red, green, blue});
            // Nothing is drawn for a channel without any band energy, which also keeps the
            // division below from dividing by zero.
            if (maximum <= 0.0) {
                continue;
            }
            // With pure red, green and blue as band colours, values 100, 50 and 0 have a maximum
            // of 100 and give the colour 1.0, 0.5, 0.0.
            color.setRgbF(red / maximum, green / maximum, blue / maximum, 1.0);
            painter.setPen(color);
            const qreal all = m_pWaveform->getAll(entry) * m_devicePixelRatio;
            if (channel == 0) {
                painter.drawLine(QLineF(x, -all, x, 0.0));
            } else {
                painter.drawLine(QLineF(x, 0.0, x, all));
            }
        }
    }
    painter.end();

    endNextPixmapPart(first, completion);
    return true;
}
