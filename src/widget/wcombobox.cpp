/*
 * Fills a drop-down list from the skin and links its selection to the connected controls.
 * slotCurrentIndexChanged() carries a choice to the controls, and onConnectedControlChanged()
 * looks a control value up among the state numbers that setup() stored as item data.
 */
#include "widget/wcombobox.h"

#include <QDomNode>
#include <QEvent>
#include <QIcon>
#include <cmath>
#include <limits>

#include "skin/skincontext.h"
#include "skin/skinfiles.h"

WComboBox::WComboBox(QWidget* pParent)
        : QComboBox(pParent),
          WBaseWidget(this) {
    connect(this,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &WComboBox::slotCurrentIndexChanged);
}

void WComboBox::setup(const QDomNode& node, const SkinContext& context) {
    const QString kState = QStringLiteral("State");
    // Walks the siblings from the first State on; other nodes between them are skipped.
    for (QDomNode state = SkinContext::selectNode(node, kState); !state.isNull();
            state = state.nextSibling()) {
        if (!state.isElement() || state.nodeName() != kState) {
            continue;
        }
        int number = 0;
        if (!context.hasNodeSelectInt(state, QStringLiteral("Number"), &number)) {
            context.logWarning(__FILE__, __LINE__, state)
                    << "WComboBox ignoring <State> without <Number> node.";
            continue;
        }
        const QString iconPath = context.selectString(state, QStringLiteral("Icon"));
        const QString text = context.selectString(state, QStringLiteral("Text"));
        // A refused picture is named in a warning; the state has no icon.
        const QIcon icon = iconPath.isEmpty()
                ? QIcon()
                : QIcon(QPixmap::fromImage(SkinFiles::readImage(iconPath)));
        // The first item added to an empty list becomes current, so Qt emits currentIndexChanged
        // and connections that already exist are set to 0.
        addItem(icon, text, QVariant(number));
    }
}

void WComboBox::slotCurrentIndexChanged(int index) {
    setControlParameter(index);
}

void WComboBox::onConnectedControlChanged(double parameter, double value) {
    Q_UNUSED(parameter);
    // Truncated toward zero; a value beyond int (or NaN) names no state.
    const double number = std::trunc(value);
    // A negated range test, because comparisons with NaN are false and NaN must return here too.
    // 2.9 has become 2 by now and passes.
    if (!(number >= std::numeric_limits<int>::min() &&
                number <= std::numeric_limits<int>::max())) {
        return;
    }
    const int index = findData(QVariant(static_cast<int>(number)), Qt::UserRole, Qt::MatchExactly);
    // A number that no item carries gives -1 and leaves the selection alone.
    if (index >= 0) {
        setCurrentIndex(index);
    }
}

bool WComboBox::event(QEvent* pEvent) {
    if (pEvent->type() == QEvent::ToolTip) {
        updateTooltip();
    }
    return QComboBox::event(pEvent);
}
