#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <QtGlobal>
#include <clocale>
#include <cstring>
#include <memory>

#include "test/tarvoapplication.h"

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
        // Number parsing must not depend on the user's locale.
        std::setlocale(LC_NUMERIC, "C");
    }
    ~ApplicationScope() {
        std::unique_ptr<TarvoApplication> pApplication = std::move(applicationHolder());
        pApplication.reset();
    }
};

bool isBenchmarkRun(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--benchmark") == 0) {
            return true;
        }
    }
    return false;
}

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
            result = RUN_ALL_TESTS();
        }
    }
    return result;
}
