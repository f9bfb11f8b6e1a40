/*
 * Restores a splitter's pane sizes and collapsible flags from comma-separated text and stores the
 * sizes again as such text when a handle is moved. setup() settles on one size list, the stored
 * setting before the skin's own, and hands it to QSplitter only if it has one number per pane and
 * the sum is in range. It also fills m_configKey, which slotSplitterMoved() uses as the place to
 * write to.
 */
#include "widget/wsplitter.h"

#include <QDomNode>
#include <QEvent>
#include <QStringList>
#include <QWidget>
#include <algorithm>

#include "skin/skincontext.h"

namespace {

// The comma-separated parts as base-10 numbers. A part that is no number
// is taken as 0 and ends the list; *pAllConverted tells whether every part
// converted.
QList<int> parseNumbers(const QString& text, bool* pAllConverted) {
    QList<int> numbers;
    *pAllConverted = true;
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int number = part.toInt(&ok, 10);
        if (!ok) {
            // The 0 keeps the failed part in the count: "200,x" gives {200, 0}, which matches two
            // panes, so callers must check *pAllConverted as well as the size.
            numbers.append(0);
            *pAllConverted = false;
            break;
        }
        numbers.append(number);
    }
    return numbers;
}

// QSplitter adds the sizes up in ints: beyond this the sum can overflow and
// put panes outside the splitter.
bool sizesInRange(const QList<int>& sizes) {
    qint64 total = 0;
    for (const int size : sizes) {
        // Negative sizes count as 0, so that they cannot offset a large one: {16777216, -1} is
        // refused although its plain sum would be within the limit.
        total += std::max(size, 0);
    }
    return total <= QWIDGETSIZE_MAX;
}

} // namespace

WSplitter::WSplitter(QWidget* pParent, UserSettingsPointer pConfig)
        : QSplitter(pParent),
          WBaseWidget(this),
          m_pConfig(std::move(pConfig)) {
    // QSplitter emits this for handle moves, not for setSizes(), so the sizes applied in setup()
    // are not written straight back.
    connect(this, &QSplitter::splitterMoved, this, &WSplitter::slotSplitterMoved);
}

void WSplitter::setup(const QDomNode& node, const SkinContext& context) {
    QString orientation;
    if (context.hasNodeSelectString(node, QStringLiteral("Orientation"), &orientation)) {
        if (orientation == QLatin1String("vertical")) {
            setOrientation(Qt::Vertical);
        } else if (orientation == QLatin1String("horizontal")) {
            setOrientation(Qt::Horizontal);
        }
    }

    QString sizesText;
    QString mismatchMessage;
    QString keyText;
    if (context.hasNodeSelectString(node, QStringLiteral("SplitSizesConfigKey"), &keyText)) {
        // The key is kept even if the setting does not exist yet; the first move of a handle then
        // creates it.
        m_configKey = ConfigKey::parseCommaSeparated(keyText);
        if (m_pConfig && m_pConfig->exists(m_configKey)) {
            sizesText = m_pConfig->getValueString(m_configKey);
            mismatchMessage = QStringLiteral("Reading .cfg file: '") + m_configKey.group +
                    QLatin1Char(' ') + m_configKey.item + QLatin1Char(' ') + sizesText +
                    QStringLiteral("' does not match the number of children nodes:");
        }
    }
    // An empty stored value falls back to the skin's list. A stored list that is rejected further
    // down does not.
    if (sizesText.isEmpty() &&
            context.hasNodeSelectString(node, QStringLiteral("SplitSizes"), &sizesText)) {
        mismatchMessage = QStringLiteral("<SplitSizes> for <Splitter> (") + sizesText +
                QStringLiteral(") does not match the number of children nodes:");
    }
    if (!sizesText.isEmpty()) {
        bool allConverted = false;
        const QList<int> sizes = parseNumbers(sizesText, &allConverted);
        if (sizes.size() != count()) {
            context.logWarning(__FILE__, __LINE__, node)
                    << mismatchMessage + QString::number(count());
        } else if (allConverted) {
            if (sizesInRange(sizes)) {
                setSizes(sizes);
            } else {
                context.logWarning(__FILE__, __LINE__, node)
                        << "Splitter sizes too large:" << sizesText;
            }
        }
    }

    QString collapsibleText;
    if (context.hasNodeSelectString(node, QStringLiteral("Collapsible"), &collapsibleText)) {
        bool allConverted = false;
        const QList<int> flags = parseNumbers(collapsibleText, &allConverted);
        if (flags.size() != count()) {
            context.logWarning(__FILE__, __LINE__, node)
                    << QStringLiteral("<Collapsible> for <Splitter> (") + collapsibleText +
                            QStringLiteral(") does not match the number of children nodes:") +
                            QString::number(count());
        } else if (allConverted) {
            // Only positive numbers allow collapsing: "1,0" makes the first pane collapsible and
            // the second not.
            for (int i = 0; i < flags.size(); ++i) {
                setCollapsible(i, flags.at(i) > 0);
            }
        }
    }
}

void WSplitter::slotSplitterMoved() {
    // The key stays empty when the skin names none; moves are then not stored.
    if (!m_pConfig || m_configKey.group.isEmpty() || m_configKey.item.isEmpty()) {
        return;
    }
    QStringList texts;
    // Panes of 300 and 500 become "300,500", the form parseNumbers() reads back.
    for (const int size : sizes()) {
        texts.append(QString::number(size));
    }
    m_pConfig->set(m_configKey, ConfigValue(texts.join(QLatin1Char(','))));
}

bool WSplitter::event(QEvent* pEvent) {
    if (pEvent->type() == QEvent::ToolTip) {
        updateTooltip();
    }
    return QSplitter::event(pEvent);
}
