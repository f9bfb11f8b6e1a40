#include <gtest/gtest.h>

#include <QString>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "util/stallguard.h"

namespace {

using namespace tarvo; // NOLINT(google-build-using-namespace)

// Only a hang guard.
constexpr auto kGenerous = std::chrono::seconds(60);

// The guard with short bounds and actions that record what it did; the
// test's thread stands for the GUI thread.
class StallGuardTest : public testing::Test {
  protected:
    ~StallGuardTest() override {
        stallguard::stop();
    }

    void startGuard(int stallMillis, int quitAnswerMillis) {
        stallguard::Options options;
        options.stallMillis = stallMillis;
        options.quitAnswerMillis = quitAnswerMillis;
        options.pollMillis = 5;
        options.anyDeckPlays = [this] { return m_playing.load(); };
        options.quitRequested = [this] { return m_quitRequested.load(); };
        options.saveSafely = [this] {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back(QStringLiteral("save"));
        };
        options.end = [this](int code) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back(QStringLiteral("end %1").arg(code));
        };
        stallguard::start(std::move(options));
    }

    std::vector<QString> events() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }

    bool ended() {
        const std::vector<QString> all = events();
        return !all.empty() && all.back().startsWith(QStringLiteral("end"));
    }

    // Until the guard ended the program (its save comes first) or the hang
    // guard's time is up.
    bool waitForEnd() {
        const auto until = std::chrono::steady_clock::now() + kGenerous;
        while (!ended()) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Until the guard has looked that many more times (it looks only
    // while it has not ended the program).
    bool waitForLooks(long long more) {
        const long long target = stallguard::looks() + more;
        const auto until = std::chrono::steady_clock::now() + kGenerous;
        while (stallguard::looks() < target && events().empty()) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return events().empty();
    }

    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_quitRequested{false};
    std::mutex m_mutex;
    std::vector<QString> m_events; // guarded by m_mutex
};

// A step held far past its bound ends the program with 1, after saving;
// nested steps count from the outermost.
TEST_F(StallGuardTest, AStepThatDoesNotReturnEndsTheProgram) {
    startGuard(200, 60000);
    {
        const stallguard::Step step(QStringLiteral("skin.xml:12"));
        const stallguard::Step nested(QStringLiteral("skin.xml:40"));
        ASSERT_TRUE(waitForEnd());
    }
    EXPECT_EQ((std::vector<QString>{QStringLiteral("save"), QStringLiteral("end 1")}), events());
}

// Steps that return, however many, end nothing: the guard looks on.
TEST_F(StallGuardTest, StepsThatReturnEndNothing) {
    startGuard(60000, 60000);
    for (int i = 0; i < 1000; ++i) {
        const stallguard::Step step(QStringLiteral("skin.xml:%1").arg(i));
    }
    EXPECT_TRUE(waitForLooks(50));
}

// While a deck plays the audio goes on; the end comes once none plays.
TEST_F(StallGuardTest, WhileADeckPlaysTheProgramGoesOn) {
    m_playing = true;
    startGuard(100, 60000);
    const stallguard::Step step(QStringLiteral("t.xml:1"));
    // Past the bound by then: the first look is at 5 ms, the step older
    // than 100 ms from the twentieth look on.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(150)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(waitForLooks(50));
    m_playing = false;
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ((std::vector<QString>{QStringLiteral("save"), QStringLiteral("end 1")}), events());
}

// A quit that the event loop does not take up in time ends the program
// with 0, the settings saved; one it took up is left to it. A quit asked
// for during a stall ends with 0 too.
TEST_F(StallGuardTest, AQuitThatIsNotTakenUpEndsWithZero) {
    struct Case {
        bool answered;
        bool stalled;
        std::vector<QString> events;
    };
    const std::vector<QString> ended{QStringLiteral("save"), QStringLiteral("end 0")};
    for (const Case& c : {Case{false, false, ended}, Case{true, false, {}},
                 Case{true, true, ended}}) {
        SCOPED_TRACE(testing::Message() << "answered " << c.answered << ", stalled " << c.stalled);
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_events.clear();
        }
        m_quitRequested = false;
        startGuard(c.stalled ? 100 : 60000, c.answered ? 60000 : 100);
        {
            const stallguard::Step step(QStringLiteral("t.xml:1"));
            m_quitRequested = true;
            if (c.answered) {
                stallguard::quitAnswered();
            }
            if (c.events.empty()) {
                EXPECT_TRUE(waitForLooks(100));
            } else {
                ASSERT_TRUE(waitForEnd());
            }
        }
        stallguard::stop();
        EXPECT_EQ(c.events, events());
    }
}

} // namespace
