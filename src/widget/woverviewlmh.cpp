/*
 * Paints one range of the waveform overview in three passes over the same entries, low, then mid,
 * then high, so that a later band covers an earlier one where their lines overlap.
 * beginNextPixmapPart supplies the range or ends the call early.
 */
#include "widget/woverviewlmh.h"

#include <QPainter>

#include "util/scopedtimer.h"

namespace {

constexpr int kImageHeight = 510;

} // namespace

WOverviewLMH::WOverviewLMH(const char* pGroup, UserSettingsPointer pConfig, QWidget* pParent)
        : WOverview(pGroup, pConfig, pParent) {
}

bool WOverviewLMH::drawNextPixmapPart() {
    ScopedTimer t("WOverviewLMH::drawNextPixmapPart");
    int first = 0;
    int completion = 0;
    if (!beginNextPixmapPart(kImageHeight, &first, &completion)) {
        return false;
    }

    QPainter painter(&m_waveformSourceImage);
    // The origin moves to half height and y grows downwards, so the negated entry rises above the
    // centre and its neighbour falls below it. With i = 6, entries 6 and 7 share column 3.
    painter.translate(0.0, m_waveformSourceImage.height() * 0.5);

    painter.setPen(QPen(QBrush(m_signalColors.getLowColor()), 1));
    for (int i = first; i < completion; i += 2) {
        const int low = m_pWaveform->getLow(i);
        const int lowRight = m_pWaveform->getLow(i + 1);
        if (low || lowRight) {
            painter.drawLine(i / 2, -low, i / 2, lowRight);
        }
    }
    painter.setPen(QPen(QBrush(m_signalColors.getMidColor()), 1));
    for (int i = first; i < completion; i += 2) {
        painter.drawLine(i / 2, -m_pWaveform->getMid(i), i / 2, m_pWaveform->getMid(i + 1));
    }
    painter.setPen(QPen(QBrush(m_signalColors.getHighColor()), 1));
    for (int i = first; i < completion; i += 2) {
        painter.drawLine(
                i / 2, -m_pWaveform->getHigh(i), i / 2, m_pWaveform->getHigh(i + 1));
    }
    painter.end();

    endNextPixmapPart(first, completion);
    return true;
}
