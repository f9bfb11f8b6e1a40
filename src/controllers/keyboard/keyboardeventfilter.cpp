/*
 * Looks up each key press as sequence text in a hash built from the keyboard configuration, and
 * drives the controls bound to it. Push buttons pressed this way are remembered with their key
 * until its release, which finds them by that record and not through the hash. A handler's true
 * result makes eventFilter() swallow the event; false lets it go on to the widget.
 */
#include "controllers/keyboard/keyboardeventfilter.h"

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>

#include "control/controlobject.h"
#include "control/controlpushbutton.h"
#include "control/midiopcode.h"

KeyboardEventFilter::KeyboardEventFilter(
        ConfigObject<ConfigValueKeyboard>* pKeyboardConfig, QObject* pParent)
        : QObject(pParent),
          m_pKeyboardConfig(nullptr) {
    setKeyboardMapping(pKeyboardConfig);
}

bool KeyboardEventFilter::eventFilter(QObject* pObject, QEvent* pEvent) {
    Q_UNUSED(pObject);
    if (pEvent->type() == QEvent::KeyPress) {
        return keyPressed(*static_cast<QKeyEvent*>(pEvent));
    }
    if (pEvent->type() == QEvent::KeyRelease) {
        return keyReleased(*static_cast<QKeyEvent*>(pEvent));
    }
    return false;
}

ConfigObject<ConfigValueKeyboard>* KeyboardEventFilter::getKeyboardConfig() const {
    return m_pKeyboardConfig ? m_pKeyboardConfig : &m_emptyConfig;
}

void KeyboardEventFilter::setKeyboardMapping(
        ConfigObject<ConfigValueKeyboard>* pKeyboardConfig) {
    // Keys held down are left in m_keysDown, so their push buttons are still released after a
    // change of mapping.
    m_pKeyboardConfig = pKeyboardConfig;
    m_keySequenceToControl.clear();
    if (!pKeyboardConfig) {
        return;
    }
    // The configuration maps control to sequence; the lookup needs the reverse, and one sequence
    // may drive several controls.
    const QMultiHash<ConfigValueKeyboard, ConfigKey> transposed = pKeyboardConfig->transpose();
    for (auto it = transposed.constBegin(); it != transposed.constEnd(); ++it) {
        const QString sequence = it.key().keySequence.toString(QKeySequence::PortableText);
        if (!sequence.isEmpty()) {
            m_keySequenceToControl.insert(sequence, it.value());
        }
    }
}

// static
QKeySequence KeyboardEventFilter::keySequenceFromEvent(const QKeyEvent& event) {
    const int key = event.key();
    if (key == 0 || key == Qt::Key_unknown || key == Qt::Key_Shift || key == Qt::Key_Control ||
            key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_AltGr) {
        return QKeySequence();
    }
    // Other modifiers, such as the keypad flag, are masked out, so a keypad digit gives the same
    // sequence as the digit in the main row.
    const Qt::KeyboardModifiers modifiers = event.modifiers() &
            (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return QKeySequence(key | static_cast<int>(modifiers));
}

bool KeyboardEventFilter::keyPressed(const QKeyEvent& event) {
    const QKeySequence sequence = keySequenceFromEvent(event);
    if (sequence.isEmpty()) {
        return false;
    }
    const QList<ConfigKey> keys =
            m_keySequenceToControl.values(sequence.toString(QKeySequence::PortableText));
    QList<ControlObject*> controls;
    for (const ConfigKey& key : keys) {
        if (ControlObject* pControl = ControlObject::getControl(key, false)) {
            controls.append(pControl);
        }
    }
    if (controls.isEmpty()) {
        return false;
    }
    // Repeats of a bound key are swallowed without pressing the controls again.
    if (event.isAutoRepeat()) {
        return true;
    }
    for (ControlObject* pControl : controls) {
        if (qobject_cast<ControlPushButton*>(pControl)) {
            pControl->setValueFromMidi(MIDI_NOTE_ON, 1.0);
            // Kept for keyReleased(), which sends the matching note off.
            m_keysDown.append(KeyDown{event.key(), pControl});
        } else {
            pControl->set(1.0);
        }
    }
    return true;
}

bool KeyboardEventFilter::keyReleased(const QKeyEvent& event) {
    if (event.isAutoRepeat()) {
        for (const KeyDown& keyDown : m_keysDown) {
            if (keyDown.key == event.key()) {
                return true;
            }
        }
        return false;
    }
    // The key alone decides: the modifiers may be let go first.
    bool matched = false;
    // Runs backwards because removeAt() shifts the later entries down.
    for (int i = m_keysDown.size() - 1; i >= 0; --i) {
        if (m_keysDown.at(i).key != event.key()) {
            continue;
        }
        matched = true;
        // Null if the control was deleted while the key was down; the entry is still dropped.
        if (ControlObject* pControl = m_keysDown.at(i).pControl.data()) {
            pControl->setValueFromMidi(MIDI_NOTE_OFF, 0.0);
        }
        m_keysDown.removeAt(i);
    }
    return matched;
}
