/*
 * Turns a numeric key value into label text, with an optional part for the cents. The last value
 * is remembered, so that a change of the preferences or of the key distance can build the text
 * again without a new value from the control.
 */
#include "widget/wkey.h"

#include <QDomNode>
#include <cstdlib>

#include "skin/skincontext.h"
#include "track/keyutils.h"

WKey::WKey(const QString& group, QWidget* pParent)
        : WLabel(pParent),
          m_dOldValue(0.0),
          m_displayCents(false),
          m_displayKey(true),
          m_preferencesUpdated(this),
          m_engineKeyDistance(this) {
    // Missing controls read 0 and are no fault.
    m_preferencesUpdated.initialize(
            ConfigKey(QStringLiteral("[Preferences]"), QStringLiteral("updated")), false);
    m_engineKeyDistance.initialize(ConfigKey(group, QStringLiteral("visual_key_distance")), false);
    // Both handles are initialised before this call and connected after it, so the first text is
    // built once and by this call.
    setValue(0.0);
    m_preferencesUpdated.connectValueChanged(this, &WKey::preferencesUpdated);
    m_engineKeyDistance.connectValueChanged(this, &WKey::setCents);
}

void WKey::setup(const QDomNode& node, const SkinContext& context) {
    WLabel::setup(node, context);
    m_displayCents = context.selectBool(node, QStringLiteral("DisplayCents"), false);
    m_displayKey = context.selectBool(node, QStringLiteral("DisplayKey"), true);
}

void WKey::onConnectedControlChanged(double parameter, double value) {
    Q_UNUSED(parameter);
    setValue(value);
}

void WKey::setValue(double dValue) {
    // Stored before the validity check, so a later refresh repeats the latest value even when it
    // is no key.
    m_dOldValue = dValue;
    const KeyUtils::ChromaticKey key = KeyUtils::keyFromNumericValue(dValue);
    if (key == tarvo::track::io::key::INVALID) {
        setText(QString());
        return;
    }
    QString keyText;
    if (m_displayKey) {
        keyText = KeyUtils::keyToString(key, KeyUtils::Custom);
    }
    if (m_displayCents) {
        const double distance = m_engineKeyDistance.get();
        // The cast cuts toward zero: a distance of 0.257 gives 25 cents.
        const int cents = static_cast<int>(distance * 100.0);
        const QChar sign = distance < 0.0 ? QLatin1Char('-')
                : distance > 0.0          ? QLatin1Char('+')
                                          : QLatin1Char(' ');
        // The sign is placed on its own, hence the absolute value: -0.25 gives " -25c", and 0 gets
        // a space in the place of the sign.
        keyText += QStringLiteral(" %1%2c").arg(sign).arg(std::abs(cents));
    }
    setText(keyText);
}

void WKey::preferencesUpdated(double dValue) {
    if (dValue > 0.0) {
        // The key is written in the custom notation, which the preferences may have changed, so
        // the same value can give another text.
        setValue(m_dOldValue);
    }
}

void WKey::setCents() {
    setValue(m_dOldValue);
}
