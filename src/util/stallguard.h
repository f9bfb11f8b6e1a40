#pragma once

#include <QString>
#include <functional>

namespace tarvo {

// A thread of its own that watches the GUI thread from outside, for what
// that thread cannot do itself while it is held:
// - a script step of outside code (a skin's script) that runs far past
//   any limit of its own: the guard names it and ends the program as soon
//   as no deck plays (while decks play the audio goes on);
// - a quit request (SIGINT, SIGTERM) that the event loop does not answer
//   in time.
// Either way it saves what can be saved from another thread and ends the
// process without running anything of the GUI thread's. The load marks
// that the skins and presets leave (tarvo::LoadMark) tell the next start
// which file to leave out. One guard per process.
namespace stallguard {

struct Options {
    int stallMillis = 10000;
    int quitAnswerMillis = 5000;
    int pollMillis = 100;
    // Guard thread. Whether any deck plays.
    std::function<bool()> anyDeckPlays;
    // Guard thread. Whether a quit was asked for.
    std::function<bool()> quitRequested;
    // Guard thread, once, before the end: saves what another thread may.
    std::function<void()> saveSafely;
    // Guard thread: ends the process with the code (0 for a quit, 1 for a
    // stall). The default is std::_Exit.
    std::function<void(int)> end;
};

// The GUI thread runs one step of outside code while the scope lives;
// nested steps count as the outermost. What names the file and line.
class Step {
  public:
    explicit Step(const QString& what);
    ~Step();
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;
};

// Main thread: starts or stops the guard thread. stop() waits for it.
void start(Options options);
void stop();

// Any thread: the event loop took up the quit; the guard leaves it alone.
void quitAnswered();

// For the tests: how many times the guard has looked so far.
long long looks();

} // namespace stallguard

} // namespace tarvo
