#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "util/quitsignals.h"

namespace {

bool readable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN);
}

bool handlerIsDefault(int signalNumber) {
    struct sigaction action = {};
    return ::sigaction(signalNumber, nullptr, &action) == 0 && action.sa_handler == SIG_DFL;
}

// Each signal is a request; a flood of them never blocks the handler,
// however full the pipe, and the watch ends with the default handlers back.
TEST(QuitSignalsTest, EachSignalIsARequestAndAFullPipeNeverBlocks) {
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        ASSERT_TRUE(tarvo::quitsignals::watch());
        EXPECT_FALSE(tarvo::quitsignals::requested());
        const int readEnd = tarvo::quitsignals::readEnd();
        ASSERT_GE(readEnd, 0);
        EXPECT_FALSE(readable(readEnd));

        ASSERT_EQ(0, ::raise(signalNumber));
        EXPECT_TRUE(tarvo::quitsignals::requested());
        EXPECT_TRUE(readable(readEnd));

        // Far more than the pipe holds: a blocking write would hang here.
        for (int i = 0; i < 20000; ++i) {
            ASSERT_EQ(0, ::raise(signalNumber));
        }
        tarvo::quitsignals::drain();
        EXPECT_FALSE(readable(readEnd));
        EXPECT_TRUE(tarvo::quitsignals::requested());
        // After the pipe was full, a signal still gets through.
        ASSERT_EQ(0, ::raise(signalNumber));
        EXPECT_TRUE(readable(readEnd));

        tarvo::quitsignals::close();
        EXPECT_EQ(-1, tarvo::quitsignals::readEnd());
        EXPECT_TRUE(handlerIsDefault(SIGINT));
        EXPECT_TRUE(handlerIsDefault(SIGTERM));
    }
}

} // namespace
