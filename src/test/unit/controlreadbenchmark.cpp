#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "test/unit/alternatetiming.h"

namespace {

constexpr int kReads = 256;

// A control read through ControlProxy::get against a load of a plain
// std::atomic<double>, kReads of each per iteration, alternating in one
// run. With range(0) == 1 a second thread reads the same control and the
// same atomic all the while. The iteration time is the proxy's; "ratio" is
// proxy / plain.
void BM_ControlProxyGet(benchmark::State& state) {
    const bool contended = state.range(0) != 0;
    const ConfigKey key("[Channel1]", "benchmark_read");
    ControlObject control(key);
    control.set(0.25);
    ControlProxy proxy(key);
    std::atomic<double> plain{0.25};

    std::atomic<bool> stop{false};
    std::thread other;
    if (contended) {
        other = std::thread([&] {
            ControlProxy otherProxy(key);
            while (!stop.load(std::memory_order_relaxed)) {
                for (int i = 0; i < kReads; ++i) {
                    benchmark::DoNotOptimize(otherProxy.get());
                    benchmark::DoNotOptimize(plain.load(std::memory_order_acquire));
                }
            }
        });
    }

    const AlternateTimes times = timeAlternately(state,
            [&] {
                for (int i = 0; i < kReads; ++i) {
                    benchmark::DoNotOptimize(proxy.get());
                }
            },
            [&] {
                for (int i = 0; i < kReads; ++i) {
                    benchmark::DoNotOptimize(plain.load(std::memory_order_acquire));
                }
            });
    stop.store(true);
    if (other.joinable()) {
        other.join();
    }
    state.counters["proxy_ns_per_read"] = times.firstNs / kReads;
    state.counters["atomic_ns_per_read"] = times.secondNs / kReads;
    state.counters["ratio"] = times.secondNs > 0 ? times.firstNs / times.secondNs : 0.0;
}
BENCHMARK(BM_ControlProxyGet)->ArgName("contended")->Arg(0)->Arg(1)->UseManualTime();

} // namespace
