#pragma once

// The program's own assertion: prints
//   ASSERT: "<condition>" in function <function> at <file>:<line>
// as a fatal message and aborts.
[[noreturn]] void tarvo_assert(const char* condition, const char* function,
        const char* file, int line);

#define VERIFY_OR_ASSERT(cond) \
    ((cond) ? static_cast<void>(0) : tarvo_assert(#cond, __func__, __FILE__, __LINE__))

// Checked in debug builds only.
#ifdef QT_NO_DEBUG
#define DEBUG_ASSERT(cond) static_cast<void>(0)
#else
#define DEBUG_ASSERT(cond) VERIFY_OR_ASSERT(cond)
#endif

// Checked in every build: "VERIFY_OR_DEBUG_ASSERT(x) { recover; }" runs the
// block when x is false (and asserts in debug builds first).
#ifdef QT_NO_DEBUG
#define VERIFY_OR_DEBUG_ASSERT(cond) if (!(cond))
#else
#define VERIFY_OR_DEBUG_ASSERT(cond) \
    if (!(cond) && (tarvo_assert(#cond, __func__, __FILE__, __LINE__), true))
#endif
