/*
 * Runs a two-state text field: inactive it holds a hint as its text, active it holds what the user
 * typed. A text change, unless signals are blocked, passes through updateText, which restarts a
 * single-shot timer; when that runs out, or on Return, triggerSearch emits the text. The hint and
 * the disabled marker are real field contents, so the search text has to be read through
 * effectiveSearchText and not text(). The state or the enabled flag is set before the text,
 * because updateText judges by both.
 */
#include "widget/wsearchlineedit.h"

#include <QDomNode>
#include <QEvent>
#include <QFocusEvent>
#include <QIcon>
#include <QPixmap>
#include <QResizeEvent>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

#include "skin/skincontext.h"
#include "util/logger.h"
#include "skin/wskincolor.h"

namespace {

const tarvo::Logger kLogger("WSearchLineEdit");

const QString kDisabledText = QStringLiteral("- - -");
const QColor kDefaultBackgroundColor(255, 255, 255);

// One value for the whole program; updateText reads it at each start of the timer.
int s_debouncingTimeoutMillis = WSearchLineEdit::kDefaultDebouncingTimeoutMillis;

} // namespace

void WSearchLineEdit::setDebouncingTimeoutMillis(int debouncingTimeoutMillis) {
    // A request out of range is moved to the nearer limit: 50 becomes 100 and 20000 becomes 9999.
    s_debouncingTimeoutMillis = std::clamp(debouncingTimeoutMillis,
            kMinDebouncingTimeoutMillis,
            kMaxDebouncingTimeoutMillis);
}

int WSearchLineEdit::debouncingTimeoutMillis() {
    return s_debouncingTimeoutMillis;
}

WSearchLineEdit::WSearchLineEdit(QWidget* pParent)
        : QLineEdit(pParent),
          WBaseWidget(this),
          m_pClearButton(new QToolButton(this)),
          m_foregroundColor(0, 0, 0),
          m_state(State::Inactive) {
    setAcceptDrops(false);

    const QPixmap clearPixmap(QStringLiteral(":/images/library/ic_library_cross.svg"));
    m_pClearButton->setIcon(QIcon(clearPixmap));
    m_pClearButton->setIconSize(clearPixmap.size());
    m_pClearButton->setCursor(Qt::ArrowCursor);
    m_pClearButton->setToolTip(tr("Clear input", "Clear the search bar input field"));
    m_pClearButton->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
    m_pClearButton->hide();
    connect(m_pClearButton, &QToolButton::clicked, this, &WSearchLineEdit::clearSearch);

    setFocusPolicy(Qt::ClickFocus);
    auto* pFocusShortcut = new QShortcut(QKeySequence(tr("Ctrl+F", "Search|Focus")), this);
    connect(pFocusShortcut, &QShortcut::activated, this, &WSearchLineEdit::setShortcutFocus);
    // With several boxes in a window the key is ambiguous: each press then
    // reaches the next box's shortcut as an ambiguous one.
    connect(pFocusShortcut,
            &QShortcut::activatedAmbiguously,
            this,
            &WSearchLineEdit::setShortcutFocus);

    // Single shot makes the delay a debounce: start() on a running timer begins the wait anew, so
    // five quick keystrokes end in one search.
    m_debouncingTimer.setSingleShot(true);
    connect(&m_debouncingTimer, &QTimer::timeout, this, &WSearchLineEdit::triggerSearch);
    connect(this, &QLineEdit::textChanged, this, &WSearchLineEdit::updateText);
    connect(this, &QLineEdit::returnPressed, this, &WSearchLineEdit::triggerSearch);

    // Typed text never runs under the clear button.
    const int frameWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    setStyleSheet(QStringLiteral("QLineEdit { padding-right: %1px; } ")
                          .arg(m_pClearButton->sizeHint().width() + frameWidth + 1));

    // Comes after the connections, since setInactive relies on its text change running updateText.
    setInactive();
}

void WSearchLineEdit::setup(const QDomNode& node, const SkinContext& context) {
    QColor backgroundColor = kDefaultBackgroundColor;
    QString backgroundName;
    if (context.hasNodeSelectString(node, QStringLiteral("BgColor"), &backgroundName)) {
        const QColor color(backgroundName);
        if (color.isValid()) {
            backgroundColor = color;
            setAutoFillBackground(true);
        } else {
            kLogger.warning() << "Failed to parse background color" << backgroundName;
        }
    }
    // Corrected before the inverse is taken, so that the default foreground is derived from the
    // colour really shown.
    backgroundColor = WSkinColor::getCorrectColor(backgroundColor);
    kLogger.debug() << "Background color:" << backgroundColor;

    // The default is the inverse of the background: white (255, 255, 255) gives black, (32, 32,
    // 32) gives (223, 223, 223).
    const QColor defaultForegroundColor(255 - backgroundColor.red(),
            255 - backgroundColor.green(),
            255 - backgroundColor.blue());
    m_foregroundColor = defaultForegroundColor;
    QString foregroundName;
    if (context.hasNodeSelectString(node, QStringLiteral("FgColor"), &foregroundName)) {
        const QColor color(foregroundName);
        if (color.isValid()) {
            m_foregroundColor = color;
        } else {
            kLogger.warning() << "Failed to parse foreground color" << foregroundName;
        }
    }
    m_foregroundColor = WSkinColor::getCorrectColor(m_foregroundColor);
    // Compared after both colours are corrected, since those are the ones drawn.
    if (m_foregroundColor == backgroundColor) {
        kLogger.warning() << "Invisible foreground color - using default color as fallback";
        m_foregroundColor = defaultForegroundColor;
    }
    kLogger.debug() << "Foreground color:" << m_foregroundColor;

    QPalette pal = palette();
    pal.setColor(backgroundRole(), backgroundColor);
    pal.setColor(foregroundRole(), m_foregroundColor);
    setPalette(pal);
}

// Keeps the clear button at the trailing end, centred in height. With a width of 200, a frame of 2
// and a button 16 wide it starts at 200 - 2 - 16 - 2 = 180; in a right-to-left layout it starts at
// 2 + 1 = 3.
void WSearchLineEdit::resizeEvent(QResizeEvent* pEvent) {
    QLineEdit::resizeEvent(pEvent);
    const QSize buttonSize = m_pClearButton->sizeHint();
    const int frameWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const int top = (height() - buttonSize.height()) / 2;
    const int left = layoutDirection() == Qt::LeftToRight
            ? width() - frameWidth - buttonSize.width() - 2
            : frameWidth + 1;
    m_pClearButton->setGeometry(left, top, buttonSize.width(), buttonSize.height());
}

// Gives a null text for a disabled or inactive box, so that the hint or the marker is never sent
// as a search.
QString WSearchLineEdit::effectiveSearchText() const {
    if (isEnabled() && m_state == State::Active) {
        return text();
    }
    return QString();
}

void WSearchLineEdit::setInactive() {
    m_state = State::Inactive;
    // Not blocked: updateText hides the clear button and stops the timer.
    setText(tr("Search...", "noun"));
    setToolTip(tr("Search", "noun") + QStringLiteral("\n") +
            tr("Enter a string to search for") + QStringLiteral("\n\n") + tr("Shortcut") +
            QStringLiteral(": \n") + tr("Ctrl+F") + QStringLiteral("  ") +
            tr("Focus", "Give search bar input focus") + QStringLiteral("\n") +
            tr("Ctrl+Backspace") + QStringLiteral("  ") +
            tr("Clear input", "Clear the search bar input field") + QStringLiteral("\n") +
            tr("Esc") + QStringLiteral("  ") +
            tr("Exit search", "Exit search bar and leave focus"));
    QPalette pal = palette();
    pal.setColor(foregroundRole(), Qt::lightGray);
    setPalette(pal);
}

void WSearchLineEdit::setActive(const QString& text) {
    m_state = State::Active;
    // Showing a text starts no search.
    blockSignals(true);
    setText(text.isNull() ? QStringLiteral("") : text);
    blockSignals(false);
    // With signals blocked updateText did not run, so the button is set here; a timer already
    // running is left alone.
    m_pClearButton->setVisible(!this->text().isEmpty());
    QPalette pal = palette();
    pal.setColor(foregroundRole(), m_foregroundColor);
    setPalette(pal);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

void WSearchLineEdit::updateText(const QString& text) {
    // The hint and the disabled marker arrive here as text changes too, and neither may start a
    // search.
    if (!isEnabled() || m_state != State::Active) {
        m_pClearButton->hide();
        m_debouncingTimer.stop();
        return;
    }
    m_pClearButton->setVisible(!text.isEmpty());
    m_debouncingTimer.start(s_debouncingTimeoutMillis);
}

void WSearchLineEdit::triggerSearch() {
    m_debouncingTimer.stop();
    emit search(effectiveSearchText());
}

void WSearchLineEdit::clearSearch() {
    // An active box sees this as a text change, so the empty search goes out after the usual
    // delay; a field already empty emits nothing.
    setText(QStringLiteral(""));
}

void WSearchLineEdit::setShortcutFocus() {
    setFocus(Qt::ShortcutFocusReason);
}

void WSearchLineEdit::focusInEvent(QFocusEvent* pEvent) {
    QLineEdit::focusInEvent(pEvent);
    // Coming from the hint the effective text is null, so the field empties for typing; an active
    // box gets its own text back.
    setActive(effectiveSearchText());
}

void WSearchLineEdit::focusOutEvent(QFocusEvent* pEvent) {
    QLineEdit::focusOutEvent(pEvent);
    const QString text = effectiveSearchText();
    if (text.isEmpty()) {
        // Going inactive stops the timer: a pending search for the emptied
        // text is sent now, so that the old one does not stay in force.
        if (m_debouncingTimer.isActive()) {
            triggerSearch();
        }
        setInactive();
    } else {
        // A box with text stays active without the focus, and a running timer still sends its
        // search.
        setActive(text);
    }
}

void WSearchLineEdit::restoreSearch(const QString& text) {
    if (text.isNull()) {
        // Disabled before the marker is written, so that updateText hides the button and stops the
        // timer whatever the state was.
        setEnabled(false);
        setText(kDisabledText);
        return;
    }
    setEnabled(true);
    if (text.isEmpty()) {
        setInactive();
    } else {
        setActive(text);
    }
}

void WSearchLineEdit::disableSearch() {
    restoreSearch(QString());
}

bool WSearchLineEdit::event(QEvent* pEvent) {
    if (pEvent->type() == QEvent::ToolTip) {
        updateTooltip();
    }
    return QLineEdit::event(pEvent);
}
