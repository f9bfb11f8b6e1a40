#pragma once

#include <QtGlobal>

class PerformanceTimer;

// The time stamp of the latest clock-reference sound callback, by which the
// play positions handed to the waveform displays are dated.
class VisualPlayPosition {
  public:
    // Sound callback thread, once per clock-reference callback: seconds
    // from the entry of the callback until its output reaches the
    // converter, and the callback's timer restarted at that entry. Stores
    // both process-wide; no lock, no allocation.
    static void setCallbackEntryToDacSecs(double secs, const PerformanceTimer& time);

    // Any thread: the values of the latest callback (0 before the first).
    static double callbackEntryToDacSecs();
    // The start of the latest callback's timer, in counter ticks.
    static qint64 callbackEntryTicks();
};
