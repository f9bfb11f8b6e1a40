#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <QScriptEngine>
#include <QScriptValue>
#include <QTemporaryFile>
#include <iostream>
#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "controllers/controllerengine.h"
#include "controllers/midi/midicontroller.h"
#include "controllers/midicontrollerpreset.h"
#include "test/unit/devicelessmidicontroller.h"
#include "test/unit/threadcputime.h"

namespace {

const char kScript[] = "var P = { n: 0, input: function (channel, control, value) {"
                       " P.n += value; } };";
const char kCode[] = "P.input";
const char kRan[] = "function () { if (!(P.n > 0)) { throw new Error('not called'); } }";
constexpr unsigned char kStatus = 0x90;
constexpr unsigned char kControl = 0x10;
constexpr int kMessagesPerRun = 1000;

// Loads the script as a preset's file.
void loadScript(ControllerEngine* pEngine) {
    QTemporaryFile file;
    file.setFileTemplate(QStringLiteral("/tmp/tarvo-bench-XXXXXX.js"));
    if (!file.open()) {
        return;
    }
    file.write(kScript);
    file.flush();
    pEngine->evaluate(file.fileName());
}

// The call as the program makes it, on an engine with no limits: the
// function a mapping's code is wrapped in, called with a message's five
// arguments.
class PlainCalls {
  public:
    PlainCalls() {
        m_engine.evaluate(QString::fromLatin1(kScript));
        m_function = m_engine.evaluate(QStringLiteral(
                "(function (arg1,arg2,arg3,arg4,arg5) { (P.input)(arg1,arg2,arg3,arg4,arg5); })"));
    }
    void run() {
        for (int i = 0; i < kMessagesPerRun; ++i) {
            QScriptValueList args;
            args << QScriptValue(0) << QScriptValue(kControl) << QScriptValue(1)
                 << QScriptValue(kStatus) << QScriptValue(QStringLiteral("[Channel1]"));
            m_function.call(m_engine.globalObject(), args);
        }
    }

  private:
    QScriptEngine m_engine;
    QScriptValue m_function;
};

// Through the controller engine, under its watchdog and budget.
class EngineCalls {
  public:
    EngineCalls()
            : m_engine(nullptr) {
        loadScript(&m_engine);
        m_function = m_engine.wrapCodeInFunction(QString::fromLatin1(kCode), 5);
    }
    // Whether the calls reached the script's function.
    bool ran() {
        return m_engine.execute(m_engine.wrapCodeInFunction(QString::fromLatin1(kRan), 5), 0, 0, 0,
                0, QString(), tarvo::Duration());
    }
    void run() {
        for (int i = 0; i < kMessagesPerRun; ++i) {
            m_engine.execute(m_function, 0, kControl, 1, kStatus, QStringLiteral("[Channel1]"),
                    tarvo::Duration());
        }
    }

  private:
    ControllerEngine m_engine;
    QScriptValue m_function;
};

// Whole messages: the controller's mapping, the engine's call, the limits.
class MessageCalls {
  public:
    MessageCalls() {
        MidiControllerPreset preset;
        const MidiInputMapping mapping(MidiKey(kStatus, kControl),
                MidiOptions(MidiOption::Script),
                ConfigKey(QStringLiteral("[Channel1]"), QString::fromLatin1(kCode)));
        preset.inputMappings.insert(mapping.key.key(), mapping);
        m_controller.visit(&preset);
        m_controller.open();
        m_controller.applyPreset({}, true);
        loadScript(m_controller.getEngine());
    }
    ~MessageCalls() {
        m_controller.close();
    }
    bool ran() {
        ControllerEngine* pEngine = m_controller.getEngine();
        return pEngine &&
                pEngine->execute(pEngine->wrapCodeInFunction(QString::fromLatin1(kRan), 5), 0, 0,
                        0, 0, QString(), tarvo::Duration());
    }
    void run() {
        for (int i = 0; i < kMessagesPerRun; ++i) {
            m_controller.feed(kStatus, kControl, 1);
        }
    }
  private:
    DevicelessMidiController m_controller{QStringLiteral("Bench")};
};

template <typename Calls>
void runCalls(benchmark::State& state) {
    Calls calls;
    for (auto _ : state) {
        calls.run();
    }
    state.SetItemsProcessed(state.iterations() * kMessagesPerRun);
}

void BM_ControllerCall_Plain(benchmark::State& state) {
    runCalls<PlainCalls>(state);
}
BENCHMARK(BM_ControllerCall_Plain);

void BM_ControllerCall_Engine(benchmark::State& state) {
    runCalls<EngineCalls>(state);
}
BENCHMARK(BM_ControllerCall_Engine);

void BM_ControllerCall_MidiMessage(benchmark::State& state) {
    runCalls<MessageCalls>(state);
}
BENCHMARK(BM_ControllerCall_MidiMessage);

// The thread's time of a few runs, the median of several rounds.
template <typename Calls>
qint64 medianNanos(Calls* pCalls) {
    std::vector<qint64> rounds;
    for (int round = 0; round < 7; ++round) {
        const qint64 before = threadCpuNanos();
        for (int i = 0; i < 20; ++i) {
            pCalls->run();
        }
        rounds.push_back(threadCpuNanos() - before);
    }
    std::nth_element(rounds.begin(), rounds.begin() + rounds.size() / 2, rounds.end());
    return rounds[rounds.size() / 2];
}

// The limits cost a controller's call a small part of the call: about 1.3
// times a plain one by the benchmarks above, generous here. Texts built
// for every call, or a system call per call, are past it.
TEST(ControllerCallCostTest, ACallWithItsLimitsCostsLittleMoreThanAPlainOne) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "timings under a sanitizer say nothing about the program";
#endif
    PlainCalls plain;
    EngineCalls engine;
    MessageCalls messages;
    const qint64 plainNanos = medianNanos(&plain);
    const qint64 engineNanos = medianNanos(&engine);
    const qint64 messageNanos = medianNanos(&messages);
    EXPECT_TRUE(engine.ran());
    EXPECT_TRUE(messages.ran());
    std::cout << "controller call " << double(engineNanos) / plainNanos << " times a plain one,"
              << " a MIDI message " << double(messageNanos) / plainNanos << " times" << std::endl;
    EXPECT_LT(engineNanos, 2 * plainNanos) << engineNanos << " against " << plainNanos;
    EXPECT_LT(messageNanos, 2.5 * plainNanos) << messageNanos << " against " << plainNanos;
}

} // namespace
