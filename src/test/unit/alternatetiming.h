#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

// Times two steps alternately in each iteration of a manual-time benchmark,
// so that both see the same machine state. The iteration time is the first
// step's; the returned means are per iteration, in nanoseconds.
struct AlternateTimes {
    double firstNs = 0.0;
    double secondNs = 0.0;
};

template<typename First, typename Second>
AlternateTimes timeAlternately(benchmark::State& state, First first, Second second) {
    using Clock = std::chrono::steady_clock;
    Clock::duration firstTime{};
    Clock::duration secondTime{};
    for (auto _ : state) {
        const auto start = Clock::now();
        first();
        benchmark::ClobberMemory();
        const auto middle = Clock::now();
        second();
        benchmark::ClobberMemory();
        const auto end = Clock::now();
        firstTime += middle - start;
        secondTime += end - middle;
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    const double iterations = static_cast<double>(state.iterations());
    AlternateTimes times;
    if (iterations > 0) {
        times.firstNs = std::chrono::duration<double, std::nano>(firstTime).count() / iterations;
        times.secondNs = std::chrono::duration<double, std::nano>(secondTime).count() / iterations;
    }
    return times;
}
