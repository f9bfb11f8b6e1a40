#pragma once

#include <QDebug>
#include <atomic>

// When set, every controller debug line is written; otherwise the
// "--controllerDebug" command-line flag decides. Set before the controller
// code runs (the suites set it in their set-up).
extern std::atomic<bool> controllerDebugSwitch;

bool controllerDebugEnabled();

// Writes one "CDBG" debug line, its parts joined by blanks and unquoted,
// only while controller debugging is on.
#define controllerDebug(stream)                                          \
    do {                                                                 \
        if (controllerDebugEnabled()) {                                  \
            QMessageLogger().debug().noquote() << "CDBG" << stream;     \
        }                                                                \
    } while (false)
