/*
 * Checks which calls ScreenSaverHelper makes to the system as it is inhibited, uninhibited and
 * triggered. A hook takes the place of the system call and appends each argument to s_calls, so
 * the tests can compare whole call sequences.
 */
#include <gtest/gtest.h>

#include <vector>

#include "test/unit/messagecapture.h"
#include "util/screensaverhelper.h"

namespace {

using tarvo::ScreenSaverHelper;

std::vector<unsigned int> s_calls;

void recordCall(unsigned int executionState) {
    s_calls.push_back(executionState);
}

class ScreenSaverHelperTest : public testing::Test {
  protected:
    ScreenSaverHelperTest()
            : m_previousHook(ScreenSaverHelper::setSystemHook(&recordCall)) {
        // The list is global and still holds the calls of the test before.
        s_calls.clear();
    }
    ~ScreenSaverHelperTest() override {
        // Runs while the recording hook is still set, so a test that ends inhibited neither
        // reaches the real system nor leaves that state to the next test.
        ScreenSaverHelper::uninhibitInternal();
        ScreenSaverHelper::setSystemHook(m_previousHook);
    }

    ScreenSaverHelper::SystemHook m_previousHook;
};

TEST_F(ScreenSaverHelperTest, InhibitTwiceCallsTheSystemOnce) {
    LogLevelScope debugLevel(3);
    MessageCapture capture;
    ScreenSaverHelper::inhibitInternal();
    ScreenSaverHelper::inhibitInternal();
    EXPECT_TRUE(ScreenSaverHelper::isInhibited());
    const std::vector<unsigned int> inhibit = {ScreenSaverHelper::ES_DISPLAY_REQUIRED,
            ScreenSaverHelper::ES_CONTINUOUS | ScreenSaverHelper::ES_DISPLAY_REQUIRED |
                    ScreenSaverHelper::ES_SYSTEM_REQUIRED};
    EXPECT_EQ(inhibit, s_calls);

    ScreenSaverHelper::uninhibitInternal();
    ScreenSaverHelper::uninhibitInternal();
    EXPECT_FALSE(ScreenSaverHelper::isInhibited());
    // Two calls from the first inhibit and one from the first uninhibit; the repeated calls add
    // none.
    ASSERT_EQ(3u, s_calls.size());
    EXPECT_EQ(ScreenSaverHelper::ES_CONTINUOUS, s_calls.back());
    EXPECT_EQ((QStringList{QStringLiteral("ScreenSaverHelper - screensaver inhibited"),
                      QStringLiteral("ScreenSaverHelper - screensaver uninhibited")}),
            capture.messages());
}

TEST_F(ScreenSaverHelperTest, UninhibitWithoutInhibitDoesNothing) {
    ScreenSaverHelper::uninhibitInternal();
    EXPECT_TRUE(s_calls.empty());
    ScreenSaverHelper::triggerUserActivity();
    EXPECT_EQ(std::vector<unsigned int>{ScreenSaverHelper::ES_DISPLAY_REQUIRED}, s_calls);
}

} // namespace
