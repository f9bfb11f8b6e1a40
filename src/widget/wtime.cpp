/*
 * Shows the current local time as label text. setup() picks a format and a poll interval and
 * starts the timer, whose timeouts run refreshTime().
 */
#include "widget/wtime.h"

#include <QDomNode>
#include <QLocale>
#include <QTime>
#include <QTimer>

#include "skin/skincontext.h"

namespace {

// Milliseconds. The short interval keeps a display with seconds within about a tenth of a second
// of the clock.
constexpr short kShortInterval = 100;
constexpr short kLongInterval = 1000;

} // namespace

WTime::WTime(QWidget* pParent)
        : WLabel(pParent),
          m_pTimer(new QTimer(this)),
          m_sTimeFormat(QStringLiteral("h:mm AP")),
          m_iInterval(kLongInterval) {
}

void WTime::setup(const QDomNode& node, const SkinContext& context) {
    WLabel::setup(node, context);
    QString customFormat;
    // A custom format takes precedence: ShowSeconds is then not read.
    if (context.hasNodeSelectString(node, QStringLiteral("CustomFormat"), &customFormat)) {
        m_sTimeFormat = customFormat;
        m_iInterval = kLongInterval;
    } else {
        const QString showSeconds = context.selectString(node, QStringLiteral("ShowSeconds"));
        if (showSeconds == QLatin1String("true") || showSeconds == QLatin1String("yes")) {
            m_sTimeFormat = QLocale().timeFormat(QLocale::LongFormat);
            m_iInterval = kShortInterval;
        } else {
            m_sTimeFormat = QLocale().timeFormat(QLocale::ShortFormat);
            m_iInterval = kLongInterval;
        }
    }
    m_pTimer->start(m_iInterval);
    // The unique connection keeps a repeated setup() from refreshing twice per timeout.
    connect(m_pTimer, &QTimer::timeout, this, &WTime::refreshTime, Qt::UniqueConnection);
    refreshTime();
}

void WTime::refreshTime() {
    const QString timeText = QTime::currentTime().toString(m_sTimeFormat);
    // Many polls give the same text, so the label is touched only when it differs.
    if (text() != timeText) {
        setText(timeText);
    }
}
