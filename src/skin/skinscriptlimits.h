#pragma once

#include <QtGlobal>

// What the scripts of one skin load may take: one run, all runs together,
// and the memory they grow. A skin is outside input: past these its
// scripts are stopped and its later scripts do not run, so that it cannot
// hang or exhaust the program.
struct SkinScriptLimits {
    int runMillis = 1000;
    qint64 totalMillis = 3000;
    qint64 memoryBytes = qint64{256} * 1024 * 1024;
};
