#pragma once

#include <QDebug>
#include <QString>
#include <atomic>

#include "util/cuttext.h"

// When set, every controller debug line is written; otherwise the
// "--controllerDebug" command-line flag decides. Set before the controller
// code runs (the suites set it in their set-up).
extern std::atomic<bool> controllerDebugSwitch;

bool controllerDebugEnabled();

// Writes one "CDBG" debug line, its parts joined by blanks and unquoted,
// only while controller debugging is on. The lines show controller input
// and script texts: each is cut as outside text is.
#define controllerDebug(stream)                                              \
    do {                                                                     \
        if (controllerDebugEnabled()) {                                      \
            QString controllerDebugLine;                                     \
            QDebug(&controllerDebugLine).noquote() << stream;                \
            if (controllerDebugLine.endsWith(QLatin1Char(' '))) {            \
                controllerDebugLine.chop(1);                                 \
            }                                                                \
            QMessageLogger().debug().noquote()                               \
                    << "CDBG" << tarvo::cutText(controllerDebugLine);        \
        }                                                                    \
    } while (false)
