#pragma once

#include <QSpinBox>

// A spin box for one byte (0 to 255) shown as "0x" and two or more
// upper-case hexadecimal digits.
class HexSpinBox : public QSpinBox {
    Q_OBJECT
  public:
    explicit HexSpinBox(QWidget* pParent = nullptr);

  protected:
    QString textFromValue(int value) const override;
    // Base 16, with or without "0x"/"0X"; 0 when the text is no number.
    int valueFromText(const QString& text) const override;
    // "0x" or "0X" and at least one hexadecimal digit; a prefix of that is
    // intermediate.
    QValidator::State validate(QString& input, int& pos) const override;
};
