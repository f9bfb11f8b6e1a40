/*
 * Paints one range of the waveform overview into m_waveformSourceImage, a vertical line per pair
 * of entries. beginNextPixmapPart supplies the range or ends the call early, and endNextPixmapPart
 * is told the same range once the painter has finished.
 */
#include "widget/woverviewhsv.h"

#include <QPainter>

#include "util/scopedtimer.h"

namespace {

constexpr int kImageHeight = 510;

} // namespace

WOverviewHSV::WOverviewHSV(const char* pGroup, UserSettingsPointer pConfig, QWidget* pParent)
        : WOverview(pGroup, pConfig, pParent) {
}

bool WOverviewHSV::drawNextPixmapPart() {
    ScopedTimer t("WOverviewHSV::drawNextPixmapPart");
    int first = 0;
    int completion = 0;
    if (!beginNextPixmapPart(kImageHeight, &first, &completion)) {
        return false;
    }

    QPainter painter(&m_waveformSourceImage);
    painter.translate(0.0, m_waveformSourceImage.height() * 0.5);

    qreal hue = 0.0;
    qreal saturation = 0.0;
    qreal value = 0.0;
    m_signalColors.getLowColor().getHsvF(&hue, &saturation, &value);
    QColor color;
    for (int i = first; i < completion; i += 2) {
        const int all = m_pWaveform->getAll(i);
        const int allRight = m_pWaveform->getAll(i + 1);
        if (!all && !allRight) {
            continue;
        }
        const int low = m_pWaveform->getLow(i) + m_pWaveform->getLow(i + 1);
        const int high = m_pWaveform->getHigh(i) + m_pWaveform->getHigh(i + 1);
        // The factor 1.2 holds each share to at most 1 / 1.2, about 0.83, so a line never turns
        // fully grey or black. Low 60, mid 0 and high 60 give a total of 144, and saturation and
        // value of about 0.58.
        const float total =
                (low + m_pWaveform->getMid(i) + m_pWaveform->getMid(i + 1) + high) * 1.2f;
        float lowShare = 0.0f;
        float highShare = 0.0f;
        // The bands can sum to zero while all does not; the shares then stay 0 and nothing is
        // divided by zero.
        if (total > 0.0f) {
            lowShare = low / total;
            highShare = high / total;
        }
        color.setHsvF(hue, 1.0 - highShare, 1.0 - lowShare, 1.0);
        painter.setPen(color);
        painter.drawLine(i / 2, -all, i / 2, allRight);
    }
    painter.end();

    endNextPixmapPart(first, completion);
    return true;
}
