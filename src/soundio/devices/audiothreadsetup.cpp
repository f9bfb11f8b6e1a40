/*
 * Switches the calling thread's SSE unit to treat denormal numbers as zero, once with logging and
 * a check and once silently. The modes live in a per-thread control register, so the call has to
 * come from the thread that does the audio work. Without SSE the first function just runs its
 * check and the second does nothing.
 */
#include "soundio/devices/audiothreadsetup.h"

#include <cfloat>

#if defined(__SSE__)
#include <pmmintrin.h>
#include <xmmintrin.h>
#endif

#include "util/logger.h"

void enableDenormalsToZero(const tarvo::Logger& logger, const char* checkPrefix) {
#if defined(__SSE__)
    if (!_MM_GET_DENORMALS_ZERO_MODE()) {
        logger.debug() << "SSE: Enabling denormals to zero mode";
        _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
    } else {
        logger.debug() << "SSE: Denormals to zero mode already enabled";
    }
    if (!_MM_GET_FLUSH_ZERO_MODE()) {
        logger.debug() << "SSE: Enabling flush to zero mode";
        _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    } else {
        logger.debug() << "SSE: Flush to zero mode already enabled";
    }
#endif
    // Half the smallest normal number is a denormal unless it is flushed.
    volatile double smallest = DBL_MIN;
    // Volatile forces the division to happen at run time, under the modes set above; a result
    // folded by the compiler would not reflect them.
    volatile double half = smallest / 2.0;
    if (half == 0.0) {
        logger.debug().noquote() << QString::fromLatin1(checkPrefix) +
                        QStringLiteral("Denormals to zero mode is working");
    } else {
        logger.warning().noquote() << QString::fromLatin1(checkPrefix) +
                        QStringLiteral(
                                "Denormals to zero mode is not working. EQs and effects "
                                "may suffer high CPU load");
    }
}

void setDenormalsToZero() {
#if defined(__SSE__)
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
#endif
}
