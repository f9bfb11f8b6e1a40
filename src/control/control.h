#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <type_traits>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

#include "control/controlchangemark.h"
#include "control/midiopcode.h"
#include "preferences/configkey.h"
#include "preferences/usersettings.h"

class ControlNumericBehavior;
class ControlObject;

// The shared value cell of one control, found by its key in the process-wide
// registry. Handles (ControlObject, ControlProxy) hold it through a shared
// pointer; the registry holds it weakly, so it lives as long as its last
// handle.
//
// Value operations (get, set, setAndConfirm, reset, the parameter and MIDI
// operations) take no lock and may run on any thread, the engine thread
// included. Only creating, finding, aliasing, listing and destroying cells
// take the registry mutex.
//
// A change made on the real-time thread (tarvo::isRealtimeThread) emits
// nothing there: it is published, and ControlNotifier tells the handles'
// listeners from the handles' threads.
class ControlDoublePrivate : public QObject {
    Q_OBJECT
  public:
    ~ControlDoublePrivate() override;

    // Without a creator only looks the key up. With a creator makes a new
    // cell and registers it under the key (replacing a live one, with a
    // debug line). Empty pointer for an empty key or a missing control.
    static QSharedPointer<ControlDoublePrivate> getControl(const ConfigKey& key,
            bool warn = true,
            ControlObject* pCreatorCO = nullptr,
            bool ignoreNops = true,
            bool track = false,
            bool persist = false,
            double defaultValue = 0.0);

    // Makes alias name the same cell as key.
    static void insertAlias(const ConfigKey& alias, const ConfigKey& key);
    // A copy of the map from a control's key to its alias key.
    static QHash<ConfigKey, ConfigKey> getControlAliases();
    // Clears the list, then appends every live cell, once per key under
    // which it is registered (aliases included).
    static void getControls(QList<QSharedPointer<ControlDoublePrivate>>* pControlList);
    // The settings that persistent controls read at creation and write
    // back when they are destroyed. Set before persistent controls exist.
    static void setUserConfig(const UserSettingsPointer& pConfig);
    // Writes the value of every live persistent control into those
    // settings, as their destruction does, for a save while they live;
    // a value the settings give already (a default included) stays as it
    // is. GUI thread.
    static void storePersistentValues();

    const ConfigKey& getKey() const {
        return m_key;
    }
    const QString& name() const {
        return m_name;
    }
    void setName(const QString& name) {
        m_name = name;
    }
    const QString& description() const {
        return m_description;
    }
    void setDescription(const QString& description) {
        m_description = description;
    }

    double get() const {
        return m_value.load(std::memory_order_acquire);
    }
    // Filter, confirmation, store, signal.
    void set(double value, QObject* pSender);
    // Stores without filter or confirmation.
    void setAndConfirm(double value, QObject* pSender);

    // The last change, read for announcing it later in a listener's thread.
    // The value is that of the change numbered sequence or of a newer one.
    struct Change {
        quint64 sequence;
        double value;
        QObject* pSetter;
    };
    Change latestChange() const;
    // The number of the last change made on the real-time thread; changes
    // are numbered from 1 in the order they were stored.
    quint64 realtimeSequence() const {
        return m_realtimeSequence.load(std::memory_order_acquire);
    }
    // The slot that a change on the real-time thread marks, after it has
    // raised realtimeSequence.
    quint32 changeSlot() const {
        return m_changeMark.slot();
    }
    // set() of the default value, with no sender.
    void reset();

    void setParameter(double parameter, QObject* pSender);
    double getParameter() const;
    double getParameterForValue(double value) const;
    double getParameterForMidi(double midiValue) const;
    double getMidiParameter() const;
    void setValueFromMidi(MidiOpCode opcode, double midiValue);

    // Takes ownership. A replaced behaviour stays alive until the cell dies,
    // so a thread that is inside it may finish without a lock.
    void setBehavior(ControlNumericBehavior* pBehavior);

    double getDefault() const {
        return m_defaultValue.load(std::memory_order_acquire);
    }
    void setDefaultValue(double value) {
        m_defaultValue.store(value, std::memory_order_release);
    }

    // While a receiver is connected, set() only emits valueChangeRequest and
    // the receiver stores through setAndConfirm().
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
        const bool connected = static_cast<bool>(
                connect(this, &ControlDoublePrivate::valueChangeRequest, pReceiver, method, type));
        m_confirmRequired.store(connected);
        return connected;
    }

    ControlObject* getCreatorCO() const {
        return m_pCreatorCO.load();
    }
    void clearCreatorCO() {
        m_pCreatorCO.store(nullptr);
    }

  signals:
    // Changes made outside the real-time thread, emitted in the setter's
    // thread with their number. Listeners connect to this and hear the
    // real-time changes from ControlNotifier; the number tells an older
    // change from a newer one.
    void valueChangedOffRealtime(double value, QObject* pSender, quint64 sequence);
    void valueChangeRequest(double value);

  private:
    ControlDoublePrivate(const ConfigKey& key,
            ControlObject* pCreatorCO,
            bool ignoreNops,
            bool track,
            bool persist,
            double defaultValue);

    ControlNumericBehavior* behavior() const {
        return m_pBehavior.load(std::memory_order_acquire);
    }
    void reportTrack(double value) const;

    const ConfigKey m_key;
    const bool m_persistInConfiguration;
    // What a persistent control starts with while the settings have no
    // value for it.
    const double m_unsetValue;
    QString m_name;
    QString m_description;
    const bool m_ignoreNops;
    const bool m_track;
    const QString m_trackKey;
    const int m_trackType;
    const int m_trackFlags;
    std::atomic<bool> m_confirmRequired{false};
    static_assert(std::atomic<double>::is_always_lock_free,
            "control values are read and written by the engine thread");
    std::atomic<double> m_value{0.0};
    std::atomic<double> m_defaultValue{0.0};
    // Written by each change, after the value; read by latestChange.
    std::atomic<QObject*> m_pLastSetter{nullptr};
    std::atomic<quint64> m_sequence{0};
    std::atomic<quint64> m_realtimeSequence{0}; // written on the real-time thread
    const ControlChangeMark m_changeMark;
    // Read lock-free by any thread; replaced by setBehavior (GUI thread).
    std::atomic<ControlNumericBehavior*> m_pBehavior{nullptr};
    QMutex m_behaviorsMutex; // guards m_behaviors, never taken by readers
    std::vector<std::unique_ptr<ControlNumericBehavior>> m_behaviors;
    std::atomic<ControlObject*> m_pCreatorCO; // cleared by the creator's destructor
};
