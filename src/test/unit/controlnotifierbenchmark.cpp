#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "control/controlnotifier.h"
#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "util/realtimethread.h"

namespace {

// One poll of this thread's notifier over range(0) proxies, each on a
// control of its own and listened to, after the real-time thread changed
// range(1) of the controls. Only the poll is timed; "visited" is the
// number of handles it let announce, which should follow the changes and
// not the handles.
void BM_ControlNotifierPoll(benchmark::State& state) {
    const int handles = static_cast<int>(state.range(0));
    const int changes = static_cast<int>(state.range(1));
    std::vector<std::unique_ptr<ControlObject>> controls;
    std::vector<std::unique_ptr<ControlProxy>> proxies;
    long heard = 0;
    for (int i = 0; i < handles; ++i) {
        const ConfigKey key("[NotifierBenchmark]", QStringLiteral("c%1").arg(i));
        controls.push_back(std::make_unique<ControlObject>(key));
        proxies.push_back(std::make_unique<ControlProxy>(key));
        proxies.back()->connectValueChanged(proxies.back().get(), [&heard](double) { ++heard; });
    }
    // The new handles announce once, at the first poll.
    ControlNotifier::pollThisThread();

    const quint64 visitedBefore = ControlNotifier::handlesVisitedByThisThread();
    double value = 0.0;
    for (auto _ : state) {
        value += 1.0;
        {
            const tarvo::ScopedRealtimeThread realtime;
            for (int j = 0; j < changes; ++j) {
                controls[j * (handles / changes)]->set(value);
            }
        }
        const auto start = std::chrono::steady_clock::now();
        ControlNotifier::pollThisThread();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    const double polls = static_cast<double>(state.iterations());
    state.counters["visited"] = static_cast<double>(
            ControlNotifier::handlesVisitedByThisThread() - visitedBefore) / polls;
    benchmark::DoNotOptimize(heard);
}
BENCHMARK(BM_ControlNotifierPoll)
        ->ArgNames({"handles", "changes"})
        ->ArgsProduct({{1000, 10000}, {0, 1, 10, 100}})
        ->UseManualTime();

} // namespace
