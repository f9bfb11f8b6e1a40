#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWidget>
#include <memory>

#include "skin/skinfiles.h"
#include "tarvoapplication.h"
#include "test/benchmarkrun.h"
#include "util/cmdlineargs.h"
#include "util/console.h"
#include "util/errordialoghandler.h"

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
        // The options that the test libraries and Qt left: the log level
        // and the settings folder, which holds the log file.
        CommandLineArgs& args = CommandLineArgs::instance();
        args.parse(QCoreApplication::arguments());
        applicationHolder()->startUp(args);
        // The platform's own styles differ between machines; Fusion is
        // Qt's built-in style everywhere, so widget tests see one look.
        QApplication::setStyle(QStringLiteral("Fusion"));
    }
    ~ApplicationScope() {
        // What was deleted later still goes, as the event loop of a
        // running program would have done it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::unique_ptr<TarvoApplication> pApplication = std::move(applicationHolder());
        pApplication.reset();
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

// Widget tests paint pictures they wrote into temporary folders or the
// test data folder, or the project skin's, with no skin loaded: each test
// starts with those as the skin's folders, whatever skin an earlier test
// parsed.
class SkinFolderReset : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        const QString ownDataDir = qEnvironmentVariable("TARVO_TEST_DATA_DIR");
        SkinFiles::setFolders(QStringList{QDir::tempPath(),
                ownDataDir.isEmpty()
                        ? QDir::current().filePath(QStringLiteral("src/test/test_data"))
                        : QDir(ownDataDir).absolutePath(),
                QDir::current().filePath(QStringLiteral("res"))});
    }
};

} // namespace

int main(int argc, char** argv) {
    // Destroyed last, after the application object.
    Console console;
    // No test may wait on a modal box: every request is dropped.
    ErrorDialogHandler::setEnabled(false);
    TarvoApplication::selectPlatform();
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
            testing::UnitTest::GetInstance()->listeners().Append(new SkinFolderReset);
            result = RUN_ALL_TESTS();
        }
    }
    return result;
}
