#include <gtest/gtest.h>

#include <QStringList>

#include "test/unit/messagecapture.h"
#include "util/logger.h"

namespace {

TEST(LoggerTest, ClosedLevelsWriteNothing) {
    const tarvo::Logger logger("Unit");
    struct Case {
        int level;
        QStringList expected;
    };
    const QStringList always = {"Unit - warning", "Unit - critical"};
    for (const Case& c : {
                 Case{1, always},
                 Case{2, QStringList{"Unit - info"} + always},
                 Case{3, QStringList{"Unit - debug", "Unit - info"} + always},
                 Case{4, QStringList{"Unit - trace", "Unit - debug", "Unit - info"} + always},
         }) {
        SCOPED_TRACE(c.level);
        LogLevelScope level(c.level);
        MessageCapture capture;
        logger.trace() << "trace";
        logger.debug() << "debug";
        logger.info() << "info";
        logger.warning() << "warning";
        logger.critical() << "critical";
        EXPECT_EQ(c.expected, capture.messages());
    }
}

TEST(LoggerTest, EmptyNameHasNoPreamble) {
    const tarvo::Logger logger("");
    MessageCapture capture;
    logger.warning() << "plain";
    EXPECT_EQ(QStringList{"plain"}, capture.messages());
}

} // namespace
