#include "util/quitsignals.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace tarvo {

namespace quitsignals {

namespace {

// Written by the handler, read by any thread.
std::atomic<bool> s_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "used in a signal handler");

// Both ends are written only by watch() and close(), on the main thread,
// while the handlers are not installed.
int s_pipe[2] = {-1, -1};

void onQuitSignal(int) {
    const int savedErrno = errno;
    s_requested.store(true);
    const char byte = 1;
    // Nothing else is safe here; a full pipe already carries a request.
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &byte, 1);
    errno = savedErrno;
}

void closePipe() {
    for (int& fd : s_pipe) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

} // namespace

bool watch() {
    if (s_pipe[0] >= 0) {
        return true;
    }
    s_requested.store(false);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, s_pipe) != 0) {
        s_pipe[0] = s_pipe[1] = -1;
        return false;
    }
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGINT, &action, nullptr) != 0 ||
            ::sigaction(SIGTERM, &action, nullptr) != 0) {
        stopWatching();
        closePipe();
        return false;
    }
    return true;
}

bool requested() {
    return s_requested.load();
}

int readEnd() {
    return s_pipe[0];
}

void drain() {
    if (s_pipe[0] < 0) {
        return;
    }
    char bytes[64];
    while (::read(s_pipe[0], bytes, sizeof(bytes)) > 0) {
    }
}

void stopWatching() {
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
}

void close() {
    if (s_pipe[0] < 0) {
        return;
    }
    stopWatching();
    closePipe();
}

} // namespace quitsignals

} // namespace tarvo
