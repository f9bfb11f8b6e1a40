#pragma once

#include <QString>

#include "util/types.h"

// Compares an interleaved stereo buffer with a reference file of one
// "left,right" line per frame. Only as many frames as the file holds (and
// the buffer has) are compared; a difference above delta, a malformed
// line, a missing or empty file fail the running test (non-fatal) and
// write the whole buffer beside the reference as "<file>.actual".
// displayTitle names the reference in the log.
void assertBufferMatchesReferenceFile(const QString& referencePath,
        const QString& displayTitle,
        const CSAMPLE* pBuffer,
        int iBufferSize,
        double delta);
