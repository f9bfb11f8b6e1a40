#include "control/control.h"

#include <QMutexLocker>
#include <mutex>

#include "control/controlnumericbehavior.h"
#include "util/logger.h"
#include "util/realtimethread.h"
#include "util/stat.h"

namespace {

// Without a name: the messages go out as their bare texts, gated by level.
const tarvo::Logger kLogger("");

// The registry: one weak entry per key, aliases included. Guarded by
// s_registryMutex together with the alias map (a std mutex, which thread
// checkers see, unlike the uninstrumented QMutex).
QHash<ConfigKey, QWeakPointer<ControlDoublePrivate>> s_registry;
QHash<ConfigKey, ConfigKey> s_aliases;
std::mutex s_registryMutex;

// Written by setUserConfig, copied by cell construction and destruction on
// any thread; the mutex guards the shared pointer itself (a std mutex, so
// that thread checkers see it).
UserSettingsPointer s_pUserConfig;
std::mutex s_userConfigMutex;

UserSettingsPointer userConfig() {
    std::lock_guard<std::mutex> locker(s_userConfigMutex);
    return s_pUserConfig;
}

constexpr int kTrackType = 0;
constexpr int kTrackFlags = 111;

QString makeTrackKey(const ConfigKey& key) {
    return QStringLiteral("control ") + key.group + QLatin1Char(',') + key.item;
}

void deleteCell(ControlDoublePrivate* pCell) {
    delete pCell;
}

} // namespace

ControlDoublePrivate::ControlDoublePrivate(const ConfigKey& key,
        ControlObject* pCreatorCO,
        bool ignoreNops,
        bool track,
        bool persist,
        double defaultValue)
        : m_key(key),
          m_persistInConfiguration(persist),
          m_unsetValue(defaultValue),
          m_ignoreNops(ignoreNops),
          m_track(track),
          m_trackKey(makeTrackKey(key)),
          m_trackType(kTrackType),
          m_trackFlags(kTrackFlags),
          m_pCreatorCO(pCreatorCO) {
    double initialValue = defaultValue;
    const UserSettingsPointer pConfig = userConfig();
    if (m_persistInConfiguration && pConfig) {
        initialValue = pConfig->getValue(m_key, defaultValue);
    }
    m_defaultValue.store(defaultValue);
    m_value.store(initialValue);
    if (m_track) {
        reportTrack(initialValue);
    }
}

ControlDoublePrivate::~ControlDoublePrivate() {
    {
        std::lock_guard<std::mutex> locker(s_registryMutex);
        // After a second creation on the same key the entry names the newer
        // cell; it must survive the death of this older one. Our own entry
        // has expired by now (no strong references are left).
        const auto it = s_registry.find(m_key);
        if (it != s_registry.end() && it.value().isNull()) {
            s_registry.erase(it);
        }
    }
    const UserSettingsPointer pConfig = userConfig();
    if (m_persistInConfiguration && pConfig) {
        pConfig->set(m_key, ConfigValue(get()));
    }
    m_pBehavior.store(nullptr);
    // m_behaviors releases every behaviour this cell ever had.
}

// static
QSharedPointer<ControlDoublePrivate> ControlDoublePrivate::getControl(const ConfigKey& key,
        bool warn,
        ControlObject* pCreatorCO,
        bool ignoreNops,
        bool track,
        bool persist,
        double defaultValue) {
    if (key.isEmpty()) {
        if (warn) {
            kLogger.warning() << "ControlDoublePrivate::getControl returning NULL"
                              << "for empty ConfigKey.";
        }
        return QSharedPointer<ControlDoublePrivate>();
    }

    QSharedPointer<ControlDoublePrivate> pControl;
    {
        std::lock_guard<std::mutex> locker(s_registryMutex);
        const auto it = s_registry.constFind(key);
        if (it != s_registry.constEnd()) {
            if (pCreatorCO) {
                if (warn && kLogger.debugEnabled()) {
                    kLogger.debug() << "ControlObject" << key.group << key.item
                                    << "already created";
                }
            } else {
                pControl = it.value().toStrongRef();
            }
        }
    }
    // A strong reference taken under the mutex may be the last one when the
    // cell's other holders let go meanwhile; it is released outside the
    // mutex, because the cell's destructor takes it.
    if (pControl) {
        return pControl;
    }

    if (pCreatorCO) {
        pControl = QSharedPointer<ControlDoublePrivate>(
                new ControlDoublePrivate(
                        key, pCreatorCO, ignoreNops, track, persist, defaultValue),
                deleteCell);
        std::lock_guard<std::mutex> locker(s_registryMutex);
        s_registry.insert(key, pControl.toWeakRef());
        return pControl;
    }

    if (warn) {
        kLogger.warning() << "ControlDoublePrivate::getControl returning NULL for ("
                          << key.group << "," << key.item << ")";
    }
    return QSharedPointer<ControlDoublePrivate>();
}

// static
void ControlDoublePrivate::insertAlias(const ConfigKey& alias, const ConfigKey& key) {
    QSharedPointer<ControlDoublePrivate> pControl; // released after unlocking
    std::lock_guard<std::mutex> locker(s_registryMutex);
    const auto it = s_registry.constFind(key);
    if (it == s_registry.constEnd()) {
        kLogger.warning() << "WARNING: ControlDoublePrivate::insertAlias called for null control"
                          << key;
        return;
    }
    pControl = it.value().toStrongRef();
    if (!pControl) {
        kLogger.warning()
                << "WARNING: ControlDoublePrivate::insertAlias called for expired control"
                << key;
        return;
    }
    s_aliases.insert(key, alias);
    s_registry.insert(alias, pControl.toWeakRef());
}

// static
QHash<ConfigKey, ConfigKey> ControlDoublePrivate::getControlAliases() {
    std::lock_guard<std::mutex> locker(s_registryMutex);
    return s_aliases;
}

// static
void ControlDoublePrivate::getControls(
        QList<QSharedPointer<ControlDoublePrivate>>* pControlList) {
    // Cleared outside the mutex: the list may hold the last references.
    pControlList->clear();
    std::lock_guard<std::mutex> locker(s_registryMutex);
    pControlList->reserve(s_registry.size());
    for (auto it = s_registry.constBegin(); it != s_registry.constEnd(); ++it) {
        QSharedPointer<ControlDoublePrivate> pControl = it.value().toStrongRef();
        if (pControl) {
            pControlList->append(pControl);
        }
    }
}

// static
void ControlDoublePrivate::setUserConfig(const UserSettingsPointer& pConfig) {
    UserSettingsPointer pOldConfig; // released after unlocking
    std::lock_guard<std::mutex> locker(s_userConfigMutex);
    pOldConfig = s_pUserConfig;
    s_pUserConfig = pConfig;
}

// static
void ControlDoublePrivate::storePersistentValues() {
    const UserSettingsPointer pConfig = userConfig();
    if (!pConfig) {
        return;
    }
    QList<QSharedPointer<ControlDoublePrivate>> controls;
    getControls(&controls);
    for (const QSharedPointer<ControlDoublePrivate>& pControl : qAsConst(controls)) {
        if (!pControl->m_persistInConfiguration) {
            continue;
        }
        // What the next start would read already adds or changes no entry.
        const double value = pControl->get();
        if (pConfig->getValue<double>(pControl->m_key, pControl->m_unsetValue) != value) {
            pConfig->set(pControl->m_key, ConfigValue(value));
        }
    }
}

void ControlDoublePrivate::set(double value, QObject* pSender) {
    ControlNumericBehavior* pBehavior = behavior();
    if (pBehavior && !pBehavior->filterValue(&value)) {
        return;
    }
    if (m_confirmRequired.load()) {
        emit valueChangeRequest(value);
        return;
    }
    setAndConfirm(value, pSender);
}

void ControlDoublePrivate::setAndConfirm(double value, QObject* pSender) {
    if (m_ignoreNops && value == get()) {
        return;
    }
    m_value.store(value, std::memory_order_release);
    m_pLastSetter.store(pSender, std::memory_order_release);
    const quint64 sequence = m_sequence.fetch_add(1, std::memory_order_acq_rel) + 1;
    if (tarvo::isRealtimeThread()) {
        // Publish only, the listeners' threads poll: a signal emitted
        // outside the cell's thread locks each receiver's connection mutex
        // (which the GUI thread holds while it connects other handles), and
        // a queued one allocates too.
        m_realtimeSequence.store(sequence, std::memory_order_release);
        m_changeMark.raise();
    } else {
        emit valueChangedOffRealtime(value, pSender, sequence);
    }
    if (m_track) {
        reportTrack(value);
    }
}

ControlDoublePrivate::Change ControlDoublePrivate::latestChange() const {
    // A change stores its value before it takes its number, so the value
    // read after the number is that change's or a newer one. Of two
    // concurrent writers the setter may be the other one's.
    Change change;
    change.sequence = m_sequence.load(std::memory_order_acquire);
    change.value = m_value.load(std::memory_order_acquire);
    change.pSetter = m_pLastSetter.load(std::memory_order_acquire);
    return change;
}

void ControlDoublePrivate::reset() {
    set(getDefault(), nullptr);
}

void ControlDoublePrivate::setParameter(double parameter, QObject* pSender) {
    ControlNumericBehavior* pBehavior = behavior();
    set(pBehavior ? pBehavior->parameterToValue(parameter) : parameter, pSender);
}

double ControlDoublePrivate::getParameter() const {
    return getParameterForValue(get());
}

double ControlDoublePrivate::getParameterForValue(double value) const {
    ControlNumericBehavior* pBehavior = behavior();
    return pBehavior ? pBehavior->valueToParameter(value) : value;
}

double ControlDoublePrivate::getParameterForMidi(double midiValue) const {
    ControlNumericBehavior* pBehavior = behavior();
    if (!pBehavior) {
        kLogger.warning() << "Cannot set" << m_key << "by Midi";
        return 0.0;
    }
    return pBehavior->midiToParameter(midiValue);
}

double ControlDoublePrivate::getMidiParameter() const {
    ControlNumericBehavior* pBehavior = behavior();
    if (!pBehavior) {
        kLogger.warning() << "Cannot get" << m_key << "by Midi";
        return 0.0;
    }
    return pBehavior->valueToMidi(get());
}

void ControlDoublePrivate::setValueFromMidi(MidiOpCode opcode, double midiValue) {
    ControlNumericBehavior* pBehavior = behavior();
    if (!pBehavior) {
        kLogger.warning() << "Cannot set" << m_key << "by Midi";
        return;
    }
    pBehavior->setValueFromMidi(opcode, midiValue, this);
}

void ControlDoublePrivate::setBehavior(ControlNumericBehavior* pBehavior) {
    QMutexLocker locker(&m_behaviorsMutex);
    if (pBehavior) {
        m_behaviors.emplace_back(pBehavior);
    }
    m_pBehavior.store(pBehavior, std::memory_order_release);
}

bool ControlDoublePrivate::connectValueChangeRequest(
        const QObject* pReceiver, const char* method, Qt::ConnectionType type) {
    const bool connected = static_cast<bool>(
            connect(this, SIGNAL(valueChangeRequest(double)), pReceiver, method, type));
    m_confirmRequired.store(connected);
    return connected;
}

void ControlDoublePrivate::reportTrack(double value) const {
    Stat::track(m_trackKey, static_cast<Stat::StatType>(m_trackType), m_trackFlags, value);
}
