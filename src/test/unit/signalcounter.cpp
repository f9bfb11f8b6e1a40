/*
 * Counts the signals a thread emits through Qt's signal spy hook and turns a recorded emission
 * into readable text. Qt calls countSignal on the emitting thread, and it touches only that
 * thread's own flag, counter and array, so no synchronisation is needed. It stores just a meta
 * object and an index; the slower lookup of the name waits until signalName is called.
 */
#include "test/unit/signalcounter.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QObject>
#include <vector>

// Qt's hook for signal spies (QtCore's private qobject_p.h).
struct QSignalSpyCallbackSet {
    typedef void (*BeginCallback)(QObject* pCaller, int signalOrMethodIndex, void** ppArgv);
    typedef void (*EndCallback)(QObject* pCaller, int signalOrMethodIndex);
    BeginCallback signal_begin_callback;
    BeginCallback slot_begin_callback;
    EndCallback signal_end_callback;
    EndCallback slot_end_callback;
};
Q_CORE_EXPORT void qt_register_signal_spy_callbacks(QSignalSpyCallbackSet* pCallbackSet);

thread_local bool t_countSignals = false;
thread_local long t_signals = 0;
thread_local std::array<SignalEmission, kKeptSignalEmissions> t_signalEmissions;

namespace {

// Any thread, for every emission: neither allocates nor locks.
void countSignal(QObject* pCaller, int signalIndex, void**) {
    if (!t_countSignals) {
        return;
    }
    // A full array stops the recording but not the counting: the ninth emission raises t_signals
    // to 9 and stores nothing.
    if (t_signals < kKeptSignalEmissions) {
        t_signalEmissions[static_cast<std::size_t>(t_signals)] =
                SignalEmission{pCaller->metaObject(), signalIndex};
    }
    ++t_signals;
}

// Static, so that the pointer given to Qt outlives every SignalCounter.
QSignalSpyCallbackSet s_callbacks{&countSignal, nullptr, nullptr, nullptr};

} // namespace

std::string signalName(const SignalEmission& emission) {
    if (!emission.pMetaObject) {
        return "?";
    }
    // The index runs over the signals of the class and its bases, the
    // base's first; moc lists each class's signals first among its methods.
    std::vector<const QMetaObject*> levels;
    for (const QMetaObject* pLevel = emission.pMetaObject; pLevel; pLevel = pLevel->superClass()) {
        levels.insert(levels.begin(), pLevel);
    }
    int index = emission.signalIndex;
    for (const QMetaObject* pLevel : levels) {
        for (int m = pLevel->methodOffset(); m < pLevel->methodCount(); ++m) {
            const QMetaMethod method = pLevel->method(m);
            // The index is decremented only for signals, since && skips it for other methods:
            // index 2 yields the third signal found.
            if (method.methodType() == QMetaMethod::Signal && index-- == 0) {
                return std::string(emission.pMetaObject->className()) + "::" +
                        method.methodSignature().toStdString();
            }
        }
    }
    // Reached when the index is negative or beyond the last signal.
    return std::string(emission.pMetaObject->className()) + " signal " +
            std::to_string(emission.signalIndex);
}

SignalCounter::SignalCounter() {
    qt_register_signal_spy_callbacks(&s_callbacks);
}

SignalCounter::~SignalCounter() {
    qt_register_signal_spy_callbacks(nullptr);
}
