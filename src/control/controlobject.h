#pragma once

#include <QObject>
#include <QSharedPointer>
#include <atomic>
#include <type_traits>

#include "control/control.h"
#include "control/midiopcode.h"
#include "preferences/configkey.h"

// The owner's handle of a control: constructing it creates the control's
// cell and registers it under the key. The owner hears outside changes as
// valueChanged and its own writes as valueChangedFromEngine.
//
// get/set run on any thread without locks; the signals are emitted in the
// setter's thread, except for changes made on the real-time thread: those
// are announced in this object's thread at the next poll of
// ControlNotifier, with the value the control has then, once something
// listens to the signals. A listener never hears an older value after a
// newer one.
class ControlObject : public QObject {
    Q_OBJECT
  public:
    explicit ControlObject(const ConfigKey& key,
            bool ignoreNops = true,
            bool track = false,
            bool persist = false,
            double defaultValue = 0.0);
    ~ControlObject() override;

    // The creating handle of the control with that key; null when there is
    // no such control or its creator is gone.
    static ControlObject* getControl(const ConfigKey& key, bool warn = true);
    // The value of the control with that key, 0 when there is none.
    static double get(const ConfigKey& key);
    // Sets the control with that key, with no sender; nothing when absent.
    static void set(const ConfigKey& key, double value);

    const ConfigKey& getKey() const {
        return m_key;
    }
    QString name() const {
        return m_pControl ? m_pControl->name() : QString();
    }
    void setName(const QString& name) {
        if (m_pControl) {
            m_pControl->setName(name);
        }
    }
    QString description() const {
        return m_pControl ? m_pControl->description() : QString();
    }
    void setDescription(const QString& description) {
        if (m_pControl) {
            m_pControl->setDescription(description);
        }
    }

    double get() const {
        return m_pControl ? m_pControl->get() : 0.0;
    }
    bool toBool() const {
        return m_pControl && m_pControl->get() > 0.0;
    }
    // Through the behaviour's filter (and a connected change-request
    // receiver).
    void set(double value);
    // Stores without filter or confirmation.
    void setAndConfirm(double value);
    void reset() {
        if (m_pControl) {
            m_pControl->reset();
        }
    }
    double defaultValue() const {
        return m_pControl ? m_pControl->getDefault() : 0.0;
    }
    void setDefaultValue(double value) {
        if (m_pControl) {
            m_pControl->setDefaultValue(value);
        }
    }

    virtual double getParameter() const;
    virtual double getParameterForValue(double value) const;
    virtual double getParameterForMidi(double midiValue) const;
    virtual void setParameter(double parameter);
    virtual void setParameterFrom(double parameter, QObject* pSender);
    virtual void setValueFromMidi(MidiOpCode opcode, double midiValue);
    virtual double getMidiParameter() const;

    // While connected, every set() becomes a valueChangeRequest to the
    // receiver, which stores through setAndConfirm().
    bool connectValueChangeRequest(const QObject* pReceiver,
            const char* method,
            Qt::ConnectionType type = Qt::AutoConnection);
    // For member functions and functors; SLOT() strings take the overload above.
    template<typename Receiver,
            typename Slot,
            typename = std::enable_if_t<!std::is_convertible<Slot, const char*>::value>>
    bool connectValueChangeRequest(const Receiver* pReceiver,
            Slot method,
            Qt::ConnectionType type = Qt::AutoConnection) {
        return m_pControl && m_pControl->connectValueChangeRequest(pReceiver, method, type);
    }

    // Refuses every set() through any handle; setAndConfirm still stores.
    void setReadOnly();

  signals:
    void valueChanged(double value);
    void valueChangedFromEngine(double value);

  protected:
    void initialize(const ConfigKey& key,
            bool ignoreNops,
            bool track,
            bool persist,
            double defaultValue);

    // A listener of valueChanged or valueChangedFromEngine starts the
    // watch of the real-time thread's changes.
    void connectNotify(const QMetaMethod& signal) override;

    ConfigKey m_key;
    QSharedPointer<ControlDoublePrivate> m_pControl; // empty for a null key

  private slots:
    void privateValueChanged(double value, QObject* pSetter, quint64 sequence);
    void readOnlyHandler(double value);
    // Object's thread: joins the thread's ControlNotifier.
    void slotWatchRealtimeChanges();

  private:
    // Object's thread, from ControlNotifier.
    static void announceRealtimeChanges(QObject* pObject);
    // Emits the change unless a newer one was announced already.
    void announce(double value, QObject* pSetter, quint64 sequence);

    // The number of the last change announced; raised by the setters'
    // threads and by the notifier.
    std::atomic<quint64> m_announcedSequence{0};
    std::atomic<bool> m_watching{false};
};
