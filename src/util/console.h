#pragma once

// Console set-up of the program's run: the entry keeps one on its stack for
// the whole run. On this platform a program started from a terminal
// already writes to it, so there is nothing to attach, reopen or restore.
class Console final {
  public:
    Console();
    ~Console();

    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // False here: the streams are never re-attached.
    bool attached() const {
        return m_attached;
    }

  private:
    bool m_attached;
};
