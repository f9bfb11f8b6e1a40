/*
 * Shows a deck's time in one of three modes that a click cycles through. The drawing is done in
 * slotSetTimeElapsed, which reads the remaining time from its control, formats the text for the
 * current mode and stores the elapsed time. That stored time lets a mode change, a click or
 * setValue draw again without a new position.
 */
#include "widget/wnumberpos.h"

#include <QMouseEvent>

#include "control/controlproxy.h"
#include "util/duration.h"

namespace {

// Without a deck the control is missing; that is no fault, so no warning.
ControlProxy* quietProxy(const QString& group, const QString& item, QObject* pParent) {
    auto* pProxy = new ControlProxy(pParent);
    pProxy->initialize(ConfigKey(group, item), false);
    return pProxy;
}

// A value other than exactly 1 or 2 gives Elapsed. The numbers match the enumerators, so a mode
// written by mousePressEvent reads back as the same mode.
WNumberPos::DisplayMode displayModeFromValue(double value) {
    if (value == 1.0) {
        return WNumberPos::DisplayMode::Remaining;
    }
    if (value == 2.0) {
        return WNumberPos::DisplayMode::ElapsedAndRemaining;
    }
    return WNumberPos::DisplayMode::Elapsed;
}

QString timeText(double seconds) {
    return tarvo::Duration::formatSeconds(
            seconds, tarvo::Duration::Precision::CENTISECONDS);
}

// The formatter gets the magnitude and the sign is put in front: -1.5 is formatted as 1.5 with "-"
// before it.
QString signedTimeText(double seconds) {
    if (seconds >= 0.0) {
        return timeText(seconds);
    }
    return QStringLiteral("-") + timeText(-seconds);
}

} // namespace

WNumberPos::WNumberPos(const QString& group, QWidget* pParent)
        : WNumber(pParent),
          m_displayMode(DisplayMode::Elapsed),
          m_dOldTimeElapsed(0.0),
          m_pTimeElapsed(quietProxy(group, QStringLiteral("time_elapsed"), this)),
          m_pTimeRemaining(quietProxy(group, QStringLiteral("time_remaining"), this)),
          m_pShowTrackTimeRemaining(quietProxy(
                  QStringLiteral("[Controls]"), QStringLiteral("ShowDurationRemaining"), this)) {
    m_pTimeElapsed->connectValueChanged(this, &WNumberPos::slotSetTimeElapsed);
    m_pTimeRemaining->connectValueChanged(this, &WNumberPos::slotTimeRemainingUpdated);
    m_pShowTrackTimeRemaining->connectValueChanged(this, &WNumberPos::slotSetDisplayMode);
    // The mode is read before the first text is made, so that the label starts in the mode the
    // control holds.
    m_displayMode = displayModeFromValue(m_pShowTrackTimeRemaining->get());
    slotSetTimeElapsed(0.0);
}

void WNumberPos::mousePressEvent(QMouseEvent* pEvent) {
    if (!(pEvent->buttons() & Qt::LeftButton)) {
        return;
    }
    switch (m_displayMode) {
    case DisplayMode::Elapsed:
        m_displayMode = DisplayMode::Remaining;
        break;
    case DisplayMode::Remaining:
        m_displayMode = DisplayMode::ElapsedAndRemaining;
        break;
    case DisplayMode::ElapsedAndRemaining:
        m_displayMode = DisplayMode::Elapsed;
        break;
    }
    // The redraw below does not wait for the control to report back, so the click shows at once,
    // also when the control is missing.
    m_pShowTrackTimeRemaining->set(static_cast<double>(m_displayMode));
    slotSetTimeElapsed(m_dOldTimeElapsed);
}

void WNumberPos::setValue(double value) {
    Q_UNUSED(value);
    slotSetTimeElapsed(m_dOldTimeElapsed);
}

void WNumberPos::slotSetTimeElapsed(double elapsedSeconds) {
    const double remainingSeconds = m_pTimeRemaining->get();
    switch (m_displayMode) {
    case DisplayMode::Elapsed:
        setText(signedTimeText(elapsedSeconds));
        break;
    case DisplayMode::Remaining:
        setText(QStringLiteral("-") + timeText(remainingSeconds));
        break;
    case DisplayMode::ElapsedAndRemaining:
        setText(signedTimeText(elapsedSeconds) + QStringLiteral("  -") +
                timeText(remainingSeconds));
        break;
    }
    m_dOldTimeElapsed = elapsedSeconds;
}

void WNumberPos::slotTimeRemainingUpdated(double remainingSeconds) {
    Q_UNUSED(remainingSeconds);
    // Away from zero, the next elapsed time redraws the label with the new remaining time. At zero
    // the elapsed time may not change at all, so the remaining time has to trigger the redraw
    // itself.
    if (m_pTimeElapsed->get() == 0.0) {
        slotSetTimeElapsed(0.0);
    }
}

void WNumberPos::slotSetDisplayMode(double value) {
    m_displayMode = displayModeFromValue(value);
    slotSetTimeElapsed(m_dOldTimeElapsed);
}
