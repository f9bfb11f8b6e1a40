#include <benchmark/benchmark.h>

#include <QScriptEngine>
#include <QScriptValue>

#include "script/scriptwatchdog.h"

namespace {

// Limits no benchmark reaches.
constexpr ScriptWatchdog::Limits kLimits{600000, qint64{1} << 40};

const char kFunctions[] =
        "function g(a) { return a + 1; }"
        " function loop(n) { var s = 0; for (var i = 0; i < n; ++i) { s = g(s); } return s; }";
constexpr int kCallsPerRun = 100000;

// Calls of a small script function from a script: in a plain engine, and
// in one whose functions check (as a skin's and a preset's do).
void BM_ScriptFunctionCall(benchmark::State& state) {
    const bool watched = state.range(0) != 0;
    QScriptEngine engine;
    ScriptWatchdog* pWatchdog = watched ? new ScriptWatchdog(&engine, kLimits, &engine) : nullptr;
    const QString program = QString::fromLatin1(kFunctions);
    const QString run = QStringLiteral("loop(%1)").arg(kCallsPerRun);
    if (pWatchdog) {
        pWatchdog->evaluate(program, QString(), 1, "functions");
    } else {
        engine.evaluate(program);
    }
    for (auto _ : state) {
        const QScriptValue result =
                pWatchdog ? pWatchdog->evaluate(run, QString(), 1, "loop") : engine.evaluate(run);
        benchmark::DoNotOptimize(result.toInt32());
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}
BENCHMARK(BM_ScriptFunctionCall)->ArgName("watched")->Arg(0)->Arg(1);

// Calls of a script function from the program, as a controller's input
// and timers are: a plain call, and one through the watchdog.
void BM_ControllerFunctionCall(benchmark::State& state) {
    const bool watched = state.range(0) != 0;
    QScriptEngine engine;
    ScriptWatchdog* pWatchdog = watched ? new ScriptWatchdog(&engine, kLimits, &engine) : nullptr;
    const QString program = QStringLiteral("(function (value) { return value * 2; })");
    const QScriptValue function =
            pWatchdog ? pWatchdog->evaluate(program, QString(), 1, "f") : engine.evaluate(program);
    const QScriptValueList args{QScriptValue(21)};
    for (auto _ : state) {
        const QScriptValue result = pWatchdog
                ? pWatchdog->call(function, QScriptValue(), args, QStringLiteral("input"))
                : QScriptValue(function).call(QScriptValue(), args);
        benchmark::DoNotOptimize(result.toInt32());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ControllerFunctionCall)->ArgName("watched")->Arg(0)->Arg(1);

} // namespace
