#pragma once

// Shows the wait cursor over the whole application while it lives: it
// becomes the override cursor (pending events are processed once so that
// it appears before the work starts) and the previous cursor comes back
// when the object goes. GUI thread.
class ScopedWaitCursor {
  public:
    ScopedWaitCursor();
    ~ScopedWaitCursor();

    ScopedWaitCursor(const ScopedWaitCursor&) = delete;
    ScopedWaitCursor& operator=(const ScopedWaitCursor&) = delete;
};
