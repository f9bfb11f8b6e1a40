#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QtGlobal>
#include <clocale>
#include <memory>

#include "sources/soundsourceproxy.h"
#include "test/benchmarkrun.h"
#include "test/tarvoapplication.h"
#include "util/cmdlineargs.h"
#include "util/console.h"
#include "util/errordialoghandler.h"
#include "util/logger.h"

namespace {

// Owns the application object for the whole run.
std::unique_ptr<TarvoApplication>& applicationHolder() {
    static std::unique_ptr<TarvoApplication> s_application;
    return s_application;
}

class ApplicationScope {
  public:
    ApplicationScope(int& argc, char** argv) {
        auto pApplication = std::make_unique<TarvoApplication>(argc, argv);
        applicationHolder() = std::move(pApplication);
        // The build's own Qt plug-ins (the skin script extensions) are in
        // "plugins" beside the program.
        QCoreApplication::addLibraryPath(
                QCoreApplication::applicationDirPath() + QStringLiteral("/plugins"));
        // The options that the test libraries and Qt left: the log level
        // and the settings folder, which holds the log file.
        CommandLineArgs& args = CommandLineArgs::instance();
        args.parse(QCoreApplication::arguments());
        Logging::initialize(args.getSettingsPath(), args.getLogLevel());
        // Once, before any file is opened.
        SoundSourceProxy::registerSoundSourceProviders();
        // The platform's own styles differ between machines; Fusion is
        // Qt's built-in style everywhere, so widget tests see one look.
        QApplication::setStyle(QStringLiteral("Fusion"));
        // Number parsing must not depend on the user's locale.
        std::setlocale(LC_NUMERIC, "C");
    }
    ~ApplicationScope() {
        // What was deleted later still goes, as the event loop of a
        // running program would have done it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::unique_ptr<TarvoApplication> pApplication = std::move(applicationHolder());
        pApplication.reset();
        Logging::shutdown();
    }
};

// Qt remembers the keyboard modifiers of the last key or mouse event it
// delivered, and a view's selections and clicks obey them: a test that
// ended with a modifier held (a Ctrl click) must not make the next test's
// row selection a toggle.
class InputStateReset : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        QWidget receiver;
        QTest::keyRelease(&receiver, Qt::Key_Shift, Qt::NoModifier);
    }
};

// Without a display the program runs on Qt's offscreen platform.
void selectPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
            qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

} // namespace

int main(int argc, char** argv) {
    // Destroyed last, after the application object.
    Console console;
    // No test may wait on a modal box: every request is dropped.
    ErrorDialogHandler::setEnabled(false);
    selectPlatform();
    const bool benchmarkRun = isBenchmarkRun(argc, argv);
    if (benchmarkRun) {
        benchmark::Initialize(&argc, argv);
    } else {
        testing::InitGoogleTest(&argc, argv);
    }
    int result = 0;
    {
        ApplicationScope applicationScope(argc, argv);
        if (benchmarkRun) {
            benchmark::RunSpecifiedBenchmarks();
        } else {
            testing::UnitTest::GetInstance()->listeners().Append(new InputStateReset);
            result = RUN_ALL_TESTS();
        }
    }
    return result;
}
