/*
 * Pushes onto Qt's stack of override cursors and pops once on destruction, so nested objects
 * unwind in order.
 */
#include "util/scopedwaitcursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

ScopedWaitCursor::ScopedWaitCursor() {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    QCoreApplication::processEvents();
}

ScopedWaitCursor::~ScopedWaitCursor() {
    QGuiApplication::restoreOverrideCursor();
}
