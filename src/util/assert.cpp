#include "util/assert.h"

#include <QtGlobal>

void tarvo_assert(const char* condition, const char* function,
        const char* file, int line) {
    qFatal("ASSERT: \"%s\" in function %s at %s:%d", condition, function, file, line);
    // qFatal does not return; keep the compiler convinced.
    abort();
}
