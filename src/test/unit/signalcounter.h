#pragma once

#include <array>
#include <string>

class QMetaObject;

// Signals emitted by a thread while its flag is set are counted, connected
// or not, while a SignalCounter exists: Qt's hook for signal spies sees
// every emission before Qt looks at the connections (which it locks when
// the emitting thread is not the sender's). The first emitters of each
// count are kept to be named.
extern thread_local bool t_countSignals;
extern thread_local long t_signals;

struct SignalEmission {
    const QMetaObject* pMetaObject = nullptr;
    int signalIndex = -1;
};
constexpr int kKeptSignalEmissions = 8;
// The first kKeptSignalEmissions since t_signals was last 0.
extern thread_local std::array<SignalEmission, kKeptSignalEmissions> t_signalEmissions;

// "Class::signal(arguments)".
std::string signalName(const SignalEmission& emission);

// Installs the hook for its lifetime; one at a time.
class SignalCounter {
  public:
    SignalCounter();
    ~SignalCounter();
    SignalCounter(const SignalCounter&) = delete;
    SignalCounter& operator=(const SignalCounter&) = delete;
};
