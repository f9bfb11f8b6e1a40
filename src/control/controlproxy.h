#pragma once

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <atomic>
#include <type_traits>

#include "control/control.h"
#include "preferences/configkey.h"

// The user's handle of a control: finds an existing control by key and
// never creates one. A proxy made before its control exists stays empty
// for good (reads 0, ignores writes). Its own writes do not come back to
// it as valueChanged; every other proxy on the control hears them.
//
// A change made on the real-time thread is announced in the proxy's
// thread at the next poll of ControlNotifier, with the value the control
// has then, in every mode (the direct mode too: the real-time thread emits
// nothing). A listener never hears an older value after a newer one.
class ControlProxy : public QObject {
    Q_OBJECT
  public:
    explicit ControlProxy(QObject* pParent = nullptr);
    explicit ControlProxy(const ConfigKey& key, QObject* pParent = nullptr);
    ControlProxy(const QString& group, const QString& item, QObject* pParent = nullptr);
    // The texts are read as UTF-8.
    ControlProxy(const char* group, const char* item, QObject* pParent = nullptr);
    ~ControlProxy() override;

    // Binds the proxy to the key's control; with warn, a missing control
    // logs the registry's warning.
    void initialize(const ConfigKey& key, bool warn = true);

    const ConfigKey& getKey() const {
        return m_key;
    }
    bool valid() const {
        return !m_pControl.isNull();
    }

    // mode: Qt::AutoConnection (0), Qt::DirectConnection (1) or
    // Qt::QueuedConnection (2); anything else, or an empty proxy, returns
    // false without connecting.
    bool connectValueChanged(const QObject* pReceiver,
            const char* method,
            Qt::ConnectionType mode = Qt::AutoConnection);
    // The same with the proxy's parent as receiver.
    bool connectValueChanged(const char* method, Qt::ConnectionType mode = Qt::AutoConnection);
    // For member functions and functors; SLOT() strings take the overload above.
    template<typename Receiver,
            typename Slot,
            typename = std::enable_if_t<!std::is_convertible<Slot, const char*>::value>>
    bool connectValueChanged(const Receiver* pReceiver,
            Slot method,
            Qt::ConnectionType mode = Qt::AutoConnection) {
        if (!m_pControl || !isValidMode(mode)) {
            return false;
        }
        if (!connect(this,
                    &ControlProxy::valueChanged,
                    pReceiver,
                    method,
                    receiverConnectionType(mode))) {
            return false;
        }
        connectCell(mode);
        return true;
    }

    double get() const {
        return m_pControl ? m_pControl->get() : 0.0;
    }
    bool toBool() const {
        return m_pControl && m_pControl->get() > 0.0;
    }
    double getParameter() const {
        return m_pControl ? m_pControl->getParameter() : 0.0;
    }
    double getParameterForValue(double value) const {
        return m_pControl ? m_pControl->getParameterForValue(value) : 0.0;
    }
    double getDefault() const {
        return m_pControl ? m_pControl->getDefault() : 0.0;
    }

    // Emits valueChanged with the current value (0 when empty).
    virtual void emitValueChanged();

  signals:
    void valueChanged(double value);

  public slots:
    void slotSet(double value);
    void set(double value);
    void setParameter(double parameter);
    void reset();

  protected slots:
    void slotValueChangedDirect(double value, QObject* pSetter);
    void slotValueChangedAuto(double value, QObject* pSetter);
    void slotValueChangedQueued(double value, QObject* pSetter);

  protected:
    // Proxy's thread, from ControlNotifier: announces the real-time
    // thread's changes that this proxy has not announced yet.
    virtual void announceRealtimeChanges();
    // Has ControlNotifier poll this proxy in its thread, from now on.
    void watchRealtimeChanges();

    ConfigKey m_key;
    QSharedPointer<ControlDoublePrivate> m_pControl; // empty when the control was missing

  private slots:
    // The numbered changes of each mode: each announces its change unless
    // a newer one was announced already. The direct one runs in the
    // setter's thread, or in the proxy's from ControlNotifier.
    void slotNumberedChangeDirect(double value, QObject* pSetter, quint64 sequence);
    void slotNumberedChangeAuto(double value, QObject* pSetter, quint64 sequence);
    void slotNumberedChangeQueued(double value, QObject* pSetter, quint64 sequence);
    // Proxy's thread: joins the thread's ControlNotifier.
    void slotWatchRealtimeChanges();

  private:
    friend class ControlNotifier;

    static bool isValidMode(Qt::ConnectionType mode);
    static Qt::ConnectionType receiverConnectionType(Qt::ConnectionType mode);
    // Connects the cell to the slot of the mode, once per mode.
    void connectCell(Qt::ConnectionType mode);

    // Proxy's thread, from ControlNotifier.
    static void announceRealtimeChangesOf(QObject* pProxy);

    // The numbers of the last changes announced in each mode, 0 before the
    // first. The auto and the queued one are the proxy's thread's only.
    std::atomic<quint64> m_directSequence{0};
    quint64 m_autoSequence = 0;
    quint64 m_queuedSequence = 0;
    std::atomic<bool> m_directConnected{false};
    bool m_autoConnected = false;
    bool m_queuedConnected = false;
    bool m_watching = false;
};
