#pragma once

#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QWeakPointer>
#include <QtGlobal>
#include <atomic>

#include "control/atomicring.h"

class ControlProxy;
class PerformanceTimer;
class VSyncThread;

// What the engine hands the displays of one deck per callback.
struct PlayPositionSnapshot {
    // Counter value (PerformanceTimer ticks) at the entry of the callback
    // that produced the position.
    qint64 referenceTicks;
    // From that entry until the callback's first sample reaches the
    // converter, in microseconds.
    int callbackEntryToDacMicros;
    double playPos;      // fraction of the track
    double rate;         // playback rate of the buffer
    double positionStep; // fraction of the track one buffer covers at rate 1
    double slipPosition; // fraction of the track
};

// One deck's play position, handed from the engine thread to the displays
// without locks, with the moment at which it is heard, so that a display
// can draw where the audio will be when its frame is shown. One instance
// per group, shared by the engine buffer and the displays.
class VisualPlayPosition : public QObject {
    Q_OBJECT
  public:
    ~VisualPlayPosition() override;

    // Main thread: the group's instance, created on first use.
    static QSharedPointer<VisualPlayPosition> getVisualPlayPosition(const QString& group);

    // Sound callback thread, once per clock-reference callback: seconds
    // from the entry of the callback until its output reaches the
    // converter, and the callback's timer restarted at that entry. Stores
    // both process-wide; no lock, no allocation.
    static void setCallbackEntryToDacSecs(double secs, const PerformanceTimer& time);

    // Any thread: the values of the latest callback (0 before the first).
    static double callbackEntryToDacSecs();
    // The start of the latest callback's timer, in counter ticks.
    static qint64 callbackEntryTicks();

    // Engine thread, wait-free: positions as fractions of the track.
    void set(double playPos, double rate, double positionStep, double slipPosition);
    // Engine side, while a new track comes in: the displays show nothing
    // until the next set.
    void setInvalid();

    // Display threads: the position at the next buffer swap of the vsync
    // thread; -1 while invalid.
    double getAtNextVSync(VSyncThread* pVSyncThread);
    // The position now, shifted back by the offset, and the slip position;
    // both outputs untouched while invalid.
    void getPlaySlipAt(int fromNowMicros, double* pPlayPosition, double* pSlipPosition);
    // The stored position; -1 while invalid.
    double getEnginePlayPos();

  private slots:
    void slotAudioBufferSizeChanged(double sizeMs);

  private:
    explicit VisualPlayPosition(const QString& group);
    // The position offsetMicros after the snapshot is heard, with the
    // offset limited to two audio buffers.
    double extrapolate(const PlayPositionSnapshot& data, int offsetMicros) const;

    AtomicRing<PlayPositionSnapshot> m_data;
    ControlProxy* m_audioBufferSize;
    std::atomic<int> m_audioBufferMicros;
    std::atomic<bool> m_valid;
    const QString m_key;

    // Main thread only.
    static QMap<QString, QWeakPointer<VisualPlayPosition>> s_listVisualPlayPosition;
};
