#pragma once

#include <csignal>
#include <sys/resource.h>

// A stand-in for a full disk: while it lives, a write that would take any
// file past the given size fails with EFBIG (SIGXFSZ, which would end the
// process, is ignored meanwhile). Only the soft limit is lowered, so it can
// be raised back.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &m_oldAction);
        getrlimit(RLIMIT_FSIZE, &m_oldLimit);
        struct rlimit limit = m_oldLimit;
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_oldLimit);
        sigaction(SIGXFSZ, &m_oldAction, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool isActive() const {
        return m_active;
    }

  private:
    struct rlimit m_oldLimit = {};
    struct sigaction m_oldAction = {};
    bool m_active = false;
};
