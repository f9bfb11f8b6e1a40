/*
 * Turns a linear gain into decibel text for the label.
 */
#include "widget/wnumberdb.h"

#include <cmath>

WNumberDb::WNumberDb(QWidget* pParent)
        : WNumber(pParent) {
}

void WNumberDb::setValue(double value) {
    QString dbText;
    // The logarithm of 0 is not finite, so it gets its own text; a gain of 0.5 gives -6.02 with
    // two decimals.
    if (value == 0.0) {
        dbText = QStringLiteral("-") + QChar(0x221E);
    } else {
        dbText = numberText(20.0 * std::log10(value));
    }
    if (m_skinText.contains(QLatin1String("%1"))) {
        setText(m_skinText.arg(dbText));
    } else {
        setText(m_skinText + dbText + QStringLiteral(" dB"));
    }
}
