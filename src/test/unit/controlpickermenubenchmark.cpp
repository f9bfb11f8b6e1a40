#include <benchmark/benchmark.h>

#include <QHash>
#include <QLocale>
#include <QVariant>
#include <vector>

#include "controllers/delegates/controldelegate.h"
#include "controllers/picker/controlpickermenu.h"
#include "test/unit/pickercounts.h"

namespace {

// The keys of a table of 500 mappings: deck and sampler controls the
// picker offers, and a few it does not.
std::vector<ConfigKey> tableKeys() {
    std::vector<ConfigKey> keys;
    const char* items[] = {"play", "cue_default", "volume", "rate", "pfl", "hotcue_1_activate",
            "hotcue_7_clear", "beatloop_4_toggle", "sync_enabled", "unknown_item"};
    for (int i = 0; keys.size() < 500; ++i) {
        const QString group = i % 2 ? QStringLiteral("[Channel%1]").arg(i % 4 + 1)
                                    : QStringLiteral("[Sampler%1]").arg(i % 4 + 1);
        keys.emplace_back(group, QString::fromLatin1(items[i % 10]));
    }
    return keys;
}

// The picker of four decks and four samplers, built once per run.
void BM_ControlPickerMenuBuild(benchmark::State& state) {
    const PickerCountControls counts;
    for (auto _ : state) {
        ControlPickerMenu picker(nullptr);
        benchmark::DoNotOptimize(&picker);
    }
}
BENCHMARK(BM_ControlPickerMenuBuild)->Unit(benchmark::kMillisecond);

// Titles of a 500-row table through the picker.
void BM_ControlPickerTitleLookup500(benchmark::State& state) {
    const PickerCountControls counts;
    const ControlPickerMenu picker(nullptr);
    const std::vector<ConfigKey> keys = tableKeys();
    for (auto _ : state) {
        for (const ConfigKey& key : keys) {
            benchmark::DoNotOptimize(picker.controlTitleForConfigKey(key));
        }
    }
}
BENCHMARK(BM_ControlPickerTitleLookup500)->Unit(benchmark::kMicrosecond);

// The same 500 lookups in a plain hash of as many entries as the picker.
void BM_QHashTitleLookup500(benchmark::State& state) {
    const PickerCountControls counts;
    QHash<ConfigKey, QString> titles;
    {
        const ControlPickerMenu picker(nullptr);
        for (const ConfigKey& key : tableKeys()) {
            titles.insert(key, picker.controlTitleForConfigKey(key));
        }
        for (int i = 0; titles.size() < 3400; ++i) {
            titles.insert(ConfigKey(QStringLiteral("[Filler]"), QString::number(i)),
                    QStringLiteral("Filler %1").arg(i));
        }
    }
    const std::vector<ConfigKey> keys = tableKeys();
    for (auto _ : state) {
        for (const ConfigKey& key : keys) {
            benchmark::DoNotOptimize(titles.value(key));
        }
    }
}
BENCHMARK(BM_QHashTitleLookup500)->Unit(benchmark::kMicrosecond);

// The action column's texts of a 500-row table.
void BM_ControlDelegateText500(benchmark::State& state) {
    const PickerCountControls counts;
    const ControlDelegate delegate(nullptr);
    std::vector<QVariant> values;
    for (const ConfigKey& key : tableKeys()) {
        values.push_back(QVariant::fromValue(key));
    }
    const QLocale locale;
    for (auto _ : state) {
        for (const QVariant& value : values) {
            benchmark::DoNotOptimize(delegate.displayText(value, locale));
        }
    }
}
BENCHMARK(BM_ControlDelegateText500)->Unit(benchmark::kMicrosecond);

} // namespace
