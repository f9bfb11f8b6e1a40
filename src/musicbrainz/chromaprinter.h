#pragma once

#include <QObject>
#include <QString>

#include "track/trackpointer.h"

// Computes the acoustic fingerprint of a track's first two minutes. Holds
// no state; a new one is made for each track. getFingerprint blocks and
// runs on a worker thread.
class ChromaPrinter : public QObject {
    Q_OBJECT
  public:
    // Frames of at most this many seconds from the track's start go in.
    static constexpr int kFingerprintSeconds = 120;

    explicit ChromaPrinter(QObject* parent = nullptr);

    // The fingerprint as the service expects it (compressed and base64
    // encoded), or empty on any failure.
    QString getFingerprint(TrackPointer pTrack);
};
