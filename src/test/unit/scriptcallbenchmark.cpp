#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <QScriptEngine>
#include <QScriptValue>
#include <algorithm>
#include <limits>
#include <memory>

#include "script/scriptwatchdog.h"
#include "test/unit/threadcputime.h"

namespace {

// Limits no benchmark reaches.
constexpr ScriptWatchdog::Limits kLimits{600000, qint64{1} << 40};

const char kFunctions[] =
        "function g(a) { return a + 1; }"
        " function loop(n) { var s = 0; for (var i = 0; i < n; ++i) { s = g(s); } return s; }";
constexpr int kCallsPerRun = 100000;

// A plain engine, or one whose scripts run under a watchdog (as a skin's
// and a preset's do).
class Engine {
  public:
    explicit Engine(bool watched)
            : m_pWatchdog(watched ? std::make_unique<ScriptWatchdog>(&m_engine, kLimits) : nullptr) {
    }
    QScriptValue evaluate(const QString& program) {
        return m_pWatchdog ? m_pWatchdog->evaluate(program, QString(), 1, "program")
                           : m_engine.evaluate(program);
    }
    QScriptValue call(const QScriptValue& function, const QScriptValueList& args) {
        return m_pWatchdog ? m_pWatchdog->call(function, QScriptValue(), args, QStringLiteral("input"))
                           : QScriptValue(function).call(QScriptValue(), args);
    }

  private:
    QScriptEngine m_engine;
    const std::unique_ptr<ScriptWatchdog> m_pWatchdog;
};

// Calls of a small script function from a script.
class ScriptCalls {
  public:
    explicit ScriptCalls(bool watched)
            : m_engine(watched) {
        m_engine.evaluate(QString::fromLatin1(kFunctions));
    }
    int run() {
        return m_engine.evaluate(QStringLiteral("loop(%1)").arg(kCallsPerRun)).toInt32();
    }

  private:
    Engine m_engine;
};

// Calls of a script function from the program, as a controller's input
// and timers are.
class ProgramCalls {
  public:
    explicit ProgramCalls(bool watched)
            : m_engine(watched),
              m_function(m_engine.evaluate(
                      QStringLiteral("(function (value) { return value * 2; })"))) {
    }
    int run() {
        return m_engine.call(m_function, m_args).toInt32();
    }

  private:
    Engine m_engine;
    const QScriptValue m_function;
    const QScriptValueList m_args{QScriptValue(21)};
};

void BM_ScriptFunctionCall(benchmark::State& state) {
    ScriptCalls calls(state.range(0) != 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(calls.run());
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}
BENCHMARK(BM_ScriptFunctionCall)->ArgName("watched")->Arg(0)->Arg(1);

void BM_ControllerFunctionCall(benchmark::State& state) {
    ProgramCalls calls(state.range(0) != 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(calls.run());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ControllerFunctionCall)->ArgName("watched")->Arg(0)->Arg(1);

// The thread's time for the runs, the least of a few rounds: what another
// thread took from a round counts in none.
template <typename Calls>
qint64 leastNanos(Calls* pCalls, int runs, int result) {
    qint64 least = std::numeric_limits<qint64>::max();
    for (int round = 0; round < 5; ++round) {
        const qint64 before = threadCpuNanos();
        for (int i = 0; i < runs; ++i) {
            EXPECT_EQ(result, pCalls->run());
        }
        least = std::min(least, threadCpuNanos() - before);
    }
    return least;
}

// The checks cost a call little more than the call itself: within the
// factors the benchmarks above measure (about 2.8 for a call in a script's
// loop, whose turn is counted too, up to 3.0 on a loaded machine, and 1.0
// to 1.1 from the program), generous here. A call at
// every function's entry, or a context pushed per call from the program,
// is past them.
TEST(ScriptCallCostTest, CallsCostLittleMoreThanInAPlainEngine) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "timings under a sanitizer say nothing about the program";
#endif
    {
        ScriptCalls plain(false);
        ScriptCalls watched(true);
        const qint64 plainNanos = leastNanos(&plain, 5, kCallsPerRun);
        const qint64 watchedNanos = leastNanos(&watched, 5, kCallsPerRun);
        EXPECT_LT(watchedNanos, 4 * plainNanos) << watchedNanos << " against " << plainNanos;
    }
    {
        ProgramCalls plain(false);
        ProgramCalls watched(true);
        const qint64 plainNanos = leastNanos(&plain, 20000, 42);
        const qint64 watchedNanos = leastNanos(&watched, 20000, 42);
        EXPECT_LT(watchedNanos, 2 * plainNanos) << watchedNanos << " against " << plainNanos;
    }
}

} // namespace
