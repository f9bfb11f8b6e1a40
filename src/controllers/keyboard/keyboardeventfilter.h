#pragma once

#include <QList>
#include <QMultiHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include "preferences/configkey.h"
#include "preferences/configobject.h"

class ControlObject;
class QEvent;
class QKeyEvent;

// Turns key presses on the widgets it is installed on into control
// changes, through a keyboard mapping from control keys to key sequences.
// A press drives a push button like a MIDI note on (its mode decides what
// the press does) and sets any other control to 1; releasing the key
// releases the push buttons it pressed. Matched keys do not reach the
// widget. GUI thread.
class KeyboardEventFilter : public QObject {
    Q_OBJECT
  public:
    // The mapping is not owned and may be null (no shortcuts).
    explicit KeyboardEventFilter(
            ConfigObject<ConfigValueKeyboard>* pKeyboardConfig, QObject* pParent = nullptr);

    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

    // The mapping: the key sequence text (portable notation) of each
    // control key. Never null: an empty one without mapping.
    ConfigObject<ConfigValueKeyboard>* getKeyboardConfig() const;
    // Replaces the shortcuts by those of the configuration; null or an
    // empty one disables every shortcut.
    void setKeyboardMapping(ConfigObject<ConfigValueKeyboard>* pKeyboardConfig);

    // The key sequence of a key event, modifiers included; empty for a
    // lone modifier key.
    static QKeySequence keySequenceFromEvent(const QKeyEvent& event);

  private:
    struct KeyDown {
        int key;
        QPointer<ControlObject> pControl;
    };

    bool keyPressed(const QKeyEvent& event);
    bool keyReleased(const QKeyEvent& event);

    ConfigObject<ConfigValueKeyboard>* m_pKeyboardConfig;
    // An empty mapping handed out while none is set.
    mutable ConfigObject<ConfigValueKeyboard> m_emptyConfig{QString()};
    // Key sequence in portable notation to the keys bound to it.
    QMultiHash<QString, ConfigKey> m_keySequenceToControl;
    // The controls pressed by keys that are still down.
    QList<KeyDown> m_keysDown;
};
