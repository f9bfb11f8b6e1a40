#include "preferences/dialog/vinylcontrolsignalwidget.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

namespace {

constexpr int kScope = VinylSignalQualityReport::kScopeSize;
constexpr int kBarWidth = 10;
constexpr int kSpacing = 4;

} // namespace

VinylControlSignalWidget::VinylControlSignalWidget(QWidget* pParent, int deck)
        : QWidget(pParent),
          m_deck(deck),
          m_fQuality(0),
          m_scope(kScope, kScope, QImage::Format_Grayscale8) {
    m_scope.fill(0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

VinylControlSignalWidget::~VinylControlSignalWidget() = default;

QSize VinylControlSignalWidget::sizeHint() const {
    return QSize(kScope + kSpacing + kBarWidth, kScope + kSpacing + fontMetrics().height());
}

void VinylControlSignalWidget::onVinylSignalQualityUpdate(const VinylSignalQualityReport& report) {
    if (report.deck != m_deck) {
        return;
    }
    m_fQuality = std::clamp(report.timecodeQuality, 0.0f, 1.0f);
    for (int row = 0; row < kScope; ++row) {
        std::memcpy(m_scope.scanLine(row), report.scope.data() + row * kScope, kScope);
    }
    update();
}

void VinylControlSignalWidget::resetWidget() {
    m_fQuality = 0;
    m_scope.fill(0);
    update();
}

void VinylControlSignalWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect scopeRect(0, 0, kScope, kScope);
    painter.drawImage(scopeRect, m_scope);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(scopeRect.adjusted(0, 0, -1, -1));

    // The bar fills from the bottom, red for a poor signal to green for a
    // clean one.
    const QRect barRect(kScope + kSpacing, 0, kBarWidth, kScope);
    painter.fillRect(barRect, Qt::black);
    const int filled = static_cast<int>(m_fQuality * kScope + 0.5f);
    if (filled > 0) {
        const QColor color = QColor::fromHsvF(m_fQuality / 3.0f, 1.0, 0.9);
        painter.fillRect(QRect(barRect.left(), barRect.bottom() + 1 - filled, kBarWidth, filled),
                color);
    }
    painter.drawRect(barRect.adjusted(0, 0, -1, -1));

    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(0, kScope + kSpacing, width(), fontMetrics().height()),
            Qt::AlignHCenter | Qt::AlignTop,
            tr("Deck %1").arg(m_deck + 1));
}
