/*
 * Converts between a number of beats and the text of a musical fraction, and passes values between
 * the spin box and its control. Typed text goes through validate() and valueFromText(), and the
 * valueChanged signal that follows writes the control. A change of the control comes back through
 * slotControlValueChanged() and is shown by textFromValue(). Rounding to the spin box's decimals
 * matters in both directions, since textFromValue() finds a fraction only by exact comparison.
 */
#include "widget/wbeatspinbox.h"

#include <QEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <cmath>

#include "skin/skincontext.h"
#include "widget/wbeatlineedit.h"
#include "widget/fontutils.h"

namespace {

struct Fraction {
    int numerator;
    int denominator;
};

// The fractional parts that show as fractions, in the order they are tried.
// A third and two thirds are matched as the spin box stores them (5
// decimals); the binary fractions are exact.
const QList<QPair<double, Fraction>>& fractionTable() {
    // Built once, on first use, by a lambda called on the spot, and shared by all spin boxes.
    static const QList<QPair<double, Fraction>> table = [] {
        QList<QPair<double, Fraction>> entries = {
                {0.5, {1, 2}},
                {0.25, {1, 4}},
                {0.75, {3, 4}},
                {0.33333, {1, 3}},
                {0.66667, {2, 3}},
        };
        for (int denominator : {8, 16, 32}) {
            // Odd numerators only: an even one reduces to a fraction that is already listed, as
            // 2/8 is 1/4 and 6/16 is 3/8.
            for (int numerator = 1; numerator < denominator; numerator += 2) {
                entries.append({static_cast<double>(numerator) / denominator,
                        {numerator, denominator}});
            }
        }
        return entries;
    }();
    return table;
}

bool isDecimalInteger(const QString& text) {
    bool ok = false;
    text.toInt(&ok, 10);
    return ok;
}

// "1 1/2" -> integer "1", fraction "1/2"; "3/4" -> fraction "3/4".
void splitMixedNumber(const QString& text, QString* pInteger, QString* pFraction) {
    // The first blank splits the text. Without a blank or slash neither output is written, so
    // callers pass in empty strings.
    const int blank = text.indexOf(QLatin1Char(' '));
    if (blank >= 0) {
        *pInteger = text.left(blank);
        *pFraction = text.mid(blank + 1);
    } else if (text.contains(QLatin1Char('/'))) {
        *pFraction = text;
    }
}

bool hasMoreThanOneBlankOrSlash(const QString& text) {
    return text.count(QLatin1Char(' ')) > 1 || text.count(QLatin1Char('/')) > 1;
}

} // namespace

WBeatSpinBox::WBeatSpinBox(QWidget* pParent,
        const ConfigKey& configKey,
        int decimals,
        double minimum,
        double maximum)
        : QDoubleSpinBox(pParent),
          WBaseWidget(this),
          m_valueControl(configKey, this),
          m_scaleFactor(1.0),
          m_pLineEdit(new WBeatLineEdit(this)) {
    setLineEdit(m_pLineEdit);
    // Decimals and range come before setValue(), which rounds and clamps to them.
    setDecimals(decimals);
    setMinimum(minimum);
    setMaximum(maximum);
    setKeyboardTracking(false);
    setFocusPolicy(Qt::ClickFocus);
    // Done before valueChanged is connected, so that taking over the initial value does not write
    // it, perhaps rounded or clamped, back into the control.
    setValue(m_valueControl.get());
    connect(this,
            QOverload<double>::of(&QDoubleSpinBox::valueChanged),
            this,
            &WBeatSpinBox::slotSpinboxValueChanged);
    m_valueControl.connectValueChanged(this, &WBeatSpinBox::slotControlValueChanged);
}

void WBeatSpinBox::setup(const QDomNode& node, const SkinContext& context) {
    Q_UNUSED(node);
    m_scaleFactor = context.getScaleFactor();
    m_pLineEdit->setScaleFactor(m_scaleFactor);
}

void WBeatSpinBox::slotSpinboxValueChanged(double newValue) {
    m_valueControl.set(newValue);
}

void WBeatSpinBox::slotControlValueChanged(double newValue) {
    // Ends the round trip: when the control reports the value that slotSpinboxValueChanged() has
    // just written, nothing more happens.
    if (newValue != value()) {
        setValue(newValue);
    }
}

void WBeatSpinBox::stepBy(int steps) {
    // Without a control the field's own value is the one stepped.
    double newValue = m_valueControl.valid() ? m_valueControl.get() : value();
    QString text = lineEdit()->text();
    int pos = lineEdit()->cursorPosition();
    // Steps from the text in the field, which may be typed but not yet committed. Text that is not
    // acceptable is passed over, and newValue keeps the value read above.
    if (validate(text, pos) == QValidator::Acceptable) {
        const double editValue = valueFromText(text);
        // Multiplies by 2 to the power of steps: 4 becomes 8 for one step up and 2 for one step
        // down, and 1.5 becomes 0.75 for one step down. A 0 stays 0.
        newValue = std::ldexp(editValue, steps);
        if (newValue < minimum() || newValue > maximum()) {
            // Out of range: the value stays where it is.
            newValue = editValue;
        }
    }
    if (m_valueControl.valid()) {
        m_valueControl.set(newValue);
        // The control has the last word: its value is read back and shown if it differs from the
        // field's.
        if (m_valueControl.get() != value()) {
            setValue(m_valueControl.get());
        }
    } else {
        setValue(newValue);
    }
    selectAll();
}

QString WBeatSpinBox::textFromValue(double value) const {
    double integerPart = 0.0;
    // 1.5 splits into 1 and 0.5 and gives "1 1/2"; 0.75 has no whole part and gives "3/4". A whole
    // number has the fractional part 0 and a negative value has one of 0 or less, so neither
    // matches an entry and both are shown as plain numbers.
    const double fractionalPart = std::modf(value, &integerPart);
    for (const auto& entry : fractionTable()) {
        if (fractionalPart != entry.first) {
            continue;
        }
        const QString fraction = QStringLiteral("%1/%2").arg(
                QString::number(entry.second.numerator),
                QString::number(entry.second.denominator));
        if (integerPart > 0) {
            return locale().toString(integerPart, 'f', 0) + QLatin1Char(' ') + fraction;
        }
        return fraction;
    }
    return locale().toString(value, 'g', 5);
}

QValidator::State WBeatSpinBox::validate(QString& input, int& pos) const {
    Q_UNUSED(pos);
    // Leaves digits, both decimal separators, slash and blank; a minus sign or an exponent cannot
    // be typed.
    static const QRegularExpression kForeignCharacter(QStringLiteral("[^0-9.,/ ]"));
    if (input.contains(kForeignCharacter)) {
        return QValidator::Invalid;
    }
    if (input.isEmpty()) {
        return QValidator::Intermediate;
    }
    if (hasMoreThanOneBlankOrSlash(input)) {
        return QValidator::Invalid;
    }
    // Plain numbers are settled first, in the widget's locale. The range is not checked here;
    // stepBy() compares with it on its own.
    bool isNumber = false;
    locale().toDouble(input, &isNumber);
    if (isNumber) {
        return QValidator::Acceptable;
    }
    QString integerText;
    QString fractionText;
    // What remains is a fraction or the start of one. Invalid blocks the keystroke, so the steps
    // on the way to a good text must give Intermediate: "1 1/2" passes through "1 1" and "1 1/".
    splitMixedNumber(input, &integerText, &fractionText);
    if (input.contains(QLatin1Char(' ')) && fractionText.isEmpty()) {
        return QValidator::Intermediate;
    }
    if (!integerText.isEmpty() && !isDecimalInteger(integerText)) {
        return QValidator::Invalid;
    }
    const int slash = fractionText.indexOf(QLatin1Char('/'));
    // No slash yet, as in "1 1", or an unfinished number such as a lone separator.
    if (slash < 0) {
        return QValidator::Intermediate;
    }
    const QString numeratorText = fractionText.left(slash);
    const QString denominatorText = fractionText.mid(slash + 1);
    if (numeratorText.isEmpty()) {
        return QValidator::Intermediate;
    }
    if (!isDecimalInteger(numeratorText)) {
        return QValidator::Invalid;
    }
    if (denominatorText.isEmpty()) {
        return QValidator::Intermediate;
    }
    bool ok = false;
    const int denominator = denominatorText.toInt(&ok, 10);
    // A zero denominator names no length.
    return ok && denominator != 0 ? QValidator::Acceptable : QValidator::Invalid;
}

double WBeatSpinBox::valueFromText(const QString& text) const {
    // Text that cannot be read yields the current value, so committing it changes nothing.
    if (hasMoreThanOneBlankOrSlash(text)) {
        return value();
    }
    bool isNumber = false;
    const double number = locale().toDouble(text, &isNumber);
    if (isNumber) {
        return roundToDecimals(number);
    }
    QString integerText;
    QString fractionText;
    splitMixedNumber(text, &integerText, &fractionText);
    const int slash = fractionText.indexOf(QLatin1Char('/'));
    const QString numeratorText = slash < 0 ? fractionText : fractionText.left(slash);
    const QString denominatorText = slash < 0 ? QString() : fractionText.mid(slash + 1);
    // An empty or invalid text counts 0.
    const double integer = locale().toDouble(integerText);
    const double numerator = locale().toDouble(numeratorText);
    const double denominator = locale().toDouble(denominatorText);
    // Also catches a missing denominator, as in "3/", which reads as 0, before the division.
    if (denominator == 0) {
        return value();
    }
    // "1 1/2" gives 1 / 2 + 1 = 1.5. With 5 decimals "2/3" gives 0.66667, the very number in
    // fractionTable(), so the field shows "2/3" again.
    return roundToDecimals(numerator / denominator + integer);
}

// The spin box's setValue rounds so, but a committed text is not passed
// through it.
double WBeatSpinBox::roundToDecimals(double value) const {
    // Both conversions use the C locale, so the detour through text does not depend on the
    // widget's locale.
    return QString::number(value, 'f', decimals()).toDouble();
}

bool WBeatSpinBox::event(QEvent* pEvent) {
    if (pEvent->type() == QEvent::ToolTip) {
        // Refreshed first, as the base class shows the tooltip while handling the event below.
        updateTooltip();
    } else if (pEvent->type() == QEvent::FontChange) {
        FontUtils::scalePixelSize(*this, m_scaleFactor);
    }
    return QDoubleSpinBox::event(pEvent);
}
