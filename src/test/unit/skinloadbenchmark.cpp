#include <benchmark/benchmark.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <chrono>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "controllers/keyboard/keyboardeventfilter.h"
#include "preferences/usersettings.h"
#include "skin/legacy/legacyskinparser.h"
#include "test/unit/generatedskin.h"

namespace {

using Clock = std::chrono::steady_clock;

const QString kProjectSkin = QStringLiteral("res/skins/Quorne");

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return file.readAll();
}

// Parses one skin directory with the parser the loader uses; the widgets
// made and the seconds taken.
struct LoadResult {
    int widgets = 0;
    double seconds = 0.0;
};

LoadResult loadSkin(const QString& skinPath, const UserSettingsPointer& pConfig) {
    ConfigObject<ConfigValueKeyboard> keyboardConfig{QString()};
    KeyboardEventFilter keyboard(&keyboardConfig);
    QWidget parent;
    LoadResult result;
    const auto start = Clock::now();
    {
        LegacySkinParser parser(pConfig, &keyboard, nullptr, nullptr, nullptr, nullptr,
                nullptr, nullptr);
        QWidget* pTop = parser.parseSkin(skinPath, &parent);
        benchmark::DoNotOptimize(pTop);
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.widgets = parent.findChildren<QWidget*>().size();
    return result;
}

// The least a skin load does: the documents of the same XML read (each
// file a document of its own, as the parse reads them), and as many plain
// widgets made under one parent.
double floorSeconds(const QList<QByteArray>& xmlFiles, int widgets) {
    const auto start = Clock::now();
    {
        for (const QByteArray& xml : xmlFiles) {
            QDomDocument document;
            benchmark::DoNotOptimize(document.setContent(xml));
        }
        QWidget parent;
        for (int i = 0; i < widgets; ++i) {
            benchmark::DoNotOptimize(new QWidget(&parent));
        }
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each iteration loads the skin and then does its floor; the iteration
// time is the load's. Counters: the mean load and floor in milliseconds,
// their ratio and the number of widgets built.
void runLoad(benchmark::State& state, const QString& skinPath,
        const QList<QByteArray>& xmlFiles) {
    QTemporaryDir settingsDir;
    const UserSettingsPointer pConfig(
            new UserSettings(settingsDir.filePath(QStringLiteral("settings.cfg"))));
    if (xmlFiles.isEmpty() || LegacySkinParser::openSkin(skinPath).isNull()) {
        state.SkipWithError("the skin cannot be opened");
        return;
    }
    for (const QByteArray& xml : xmlFiles) {
        // A floor that stopped at a parse error would read less than the load.
        QDomDocument document;
        if (!document.setContent(xml)) {
            state.SkipWithError("a file of the floor does not parse");
            return;
        }
    }
    // Made by the program before any skin loads (the main window's touch
    // shift, the GUI tick's time); widgets look them up.
    ControlObject touchShift(ConfigKey(QStringLiteral("[Controls]"), QStringLiteral("touch_shift")));
    ControlObject guiTickTime(ConfigKey(QStringLiteral("[Master]"), QStringLiteral("guiTickTime")));
    double loadTotal = 0.0;
    double floorTotal = 0.0;
    int widgets = 0;
    for (auto _ : state) {
        const LoadResult load = loadSkin(skinPath, pConfig);
        widgets = load.widgets;
        loadTotal += load.seconds;
        floorTotal += floorSeconds(xmlFiles, load.widgets);
        state.SetIterationTime(load.seconds);
    }
    const double iterations = static_cast<double>(state.iterations());
    if (iterations > 0) {
        state.counters["load_ms"] = 1000.0 * loadTotal / iterations;
        state.counters["floor_ms"] = 1000.0 * floorTotal / iterations;
        state.counters["ratio"] = floorTotal > 0 ? loadTotal / floorTotal : 0.0;
        state.counters["widgets"] = widgets;
    }
}

void BM_SkinLoadProjectSkin(benchmark::State& state) {
    // The floor reads the main file and its templates, as the parse does.
    QList<QByteArray> xmlFiles{readFile(kProjectSkin + QStringLiteral("/skin.xml"))};
    const QDir dir(kProjectSkin);
    for (const QString& name : dir.entryList({QStringLiteral("*.xml")}, QDir::Files)) {
        if (name != QStringLiteral("skin.xml")) {
            xmlFiles.append(readFile(dir.filePath(name)));
        }
    }
    runLoad(state, kProjectSkin, xmlFiles);
}
BENCHMARK(BM_SkinLoadProjectSkin)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_SkinLoadGenerated(benchmark::State& state) {
    QTemporaryDir dir;
    const QByteArray xml = writeGeneratedSkin(dir.path(), static_cast<int>(state.range(0)));
    runLoad(state, dir.path(), {xml});
}
BENCHMARK(BM_SkinLoadGenerated)
        ->ArgName("elements")
        ->Arg(3000)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();

} // namespace
