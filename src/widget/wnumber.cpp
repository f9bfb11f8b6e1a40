/*
 * Formats a number as fixed-point text for a label; control changes and the initial zero both go
 * through the virtual setValue, so a subclass's own display is used.
 */
#include "widget/wnumber.h"

#include <QDomNode>

#include "skin/skincontext.h"

WNumber::WNumber(QWidget* pParent)
        : WLabel(pParent),
          m_iNoDigits(2) {
}

void WNumber::setup(const QDomNode& node, const SkinContext& context) {
    WLabel::setup(node, context);
    QString digits;
    // The count has to be read before setValue below formats with it. Text that is no integer
    // leaves the count unchanged, which is 2 from the constructor.
    if (context.hasNodeSelectString(node, QStringLiteral("NumberOfDigits"), &digits)) {
        bool ok = false;
        const int count = digits.toInt(&ok, 10);
        if (ok) {
            m_iNoDigits = count;
        }
    }
    setValue(0.0);
}

void WNumber::onConnectedControlChanged(double parameter, double value) {
    Q_UNUSED(parameter);
    setValue(value);
}

QString WNumber::numberText(double value) const {
    return QString::number(value, 'f', m_iNoDigits);
}

void WNumber::setValue(double value) {
    const QString number = numberText(value);
    if (m_skinText.contains(QLatin1String("%1"))) {
        setText(m_skinText.arg(number));
    } else {
        setText(m_skinText + number);
    }
}
