/*
 * Shows and reads the value of a spin box as a hexadecimal byte; validate judges the typed text
 * before valueFromText converts it.
 */
#include "widget/hexspinbox.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

HexSpinBox::HexSpinBox(QWidget* pParent)
        : QSpinBox(pParent) {
    setRange(0, 255);
}

QString HexSpinBox::textFromValue(int value) const {
    // 7 gives "0x07" and 171 gives "0xAB". Only the digits are upper-cased, so the "x" stays
    // small.
    return QStringLiteral("0x") +
            QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

int HexSpinBox::valueFromText(const QString& text) const {
    bool ok = false;
    // toInt with base 16 allows the "0x"/"0X" prefix.
    const int value = text.toInt(&ok, 16);
    return ok ? value : 0;
}

QValidator::State HexSpinBox::validate(QString& input, int& pos) const {
    // Static, so the pattern is built once and not on every keystroke.
    static const QRegularExpression kHexByte(QStringLiteral("^0(x|X)[0-9A-Fa-f]+"));
    const QRegularExpressionValidator validator(kHexByte);
    return validator.validate(input, pos);
}
