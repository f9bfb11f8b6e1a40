#pragma once

class QEvent;
class QObject;

// The receiving side of the thread-sanitizer builds' model of Qt's
// hand-offs (tsanqtordering.cpp); the application calls it around every
// delivery.
namespace tarvo::tsan {
void beforeDelivery(QObject* pReceiver, QEvent* pEvent);
void afterDelivery(QObject* pReceiver, QEvent* pEvent);
} // namespace tarvo::tsan
