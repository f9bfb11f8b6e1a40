#pragma once

namespace tarvo {

// SIGINT and SIGTERM as a request to quit. From watchQuitSignals() on,
// either signal marks the request and puts a byte into a pipe, whose read
// end an event loop can watch. Neither end of the pipe blocks: a full pipe
// already carries a request. One watch per process, set up and ended by
// the main thread.
namespace quitsignals {

// Before anything else of the program, so that a request during start-up
// is seen; a new watch starts without a request. False (nothing watched)
// when the pipe or the handlers cannot be set up.
bool watch();

// Any thread.
bool requested();

// The end to watch for reading; -1 while nothing is watched.
int readEnd();

// Empties the pipe; the request stays marked.
void drain();

// A second signal, while the program shuts down, ends it at once.
void stopWatching();

// Stops watching if need be and closes the pipe.
void close();

} // namespace quitsignals

} // namespace tarvo
