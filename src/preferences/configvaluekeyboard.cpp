/*
 * Fills the text and the shortcut from whichever is given; portable text reads the same on every
 * platform and in every language.
 */
#include "preferences/configvaluekeyboard.h"

ConfigValueKeyboard::ConfigValueKeyboard(const QString& value)
        : value(value),
          keySequence(QKeySequence::fromString(value, QKeySequence::PortableText)) {
}

ConfigValueKeyboard::ConfigValueKeyboard(const QKeySequence& keySequence)
        : value(keySequence.toString(QKeySequence::PortableText)),
          keySequence(keySequence) {
}
