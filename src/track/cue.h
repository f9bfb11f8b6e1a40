#pragma once

#include <QColor>
#include <mutex>
#include <QObject>
#include <QString>

#include <memory>

#include "track/trackid.h"

// One marked position of a track: its main cue point, a hot cue or a
// remembered loop. Any thread may call the getters and setters; the mutex
// makes each call atomic, and updated() is emitted after it is released,
// so a receiver may call getters.
class Cue : public QObject {
    Q_OBJECT
  public:
    // Type numbers used by the system; other numbers pass through storage
    // unchanged.
    static constexpr int kTypeInvalid = 0;
    static constexpr int kTypeCue = 1;
    static constexpr int kTypeMainCue = 2;
    static constexpr int kTypeLoop = 4;

    static const QColor kDefaultColor;

    // A new cue of a track: id -1, type 0, position -1, length 0, hot cue -1,
    // empty label, the default colour, not dirty.
    explicit Cue(TrackId trackId);
    // A cue read from storage; not dirty.
    Cue(int id, TrackId trackId, int type, double position, double length,
            int hotCue, const QString& label, const QColor& color);
    ~Cue() override = default;

    int getId() const;
    TrackId getTrackId() const;
    int getType() const;
    // In samples; -1 means no position.
    double getPosition() const;
    double getLength() const;
    // -1 means no hot cue.
    int getHotCue() const;
    QString getLabel() const;
    QColor getColor() const;
    bool isDirty() const;

    // Each setter stores the value (also an equal one), marks the cue dirty
    // and emits updated().
    void setId(int id);
    void setTrackId(TrackId trackId);
    // The same without updated(): the storage's bookkeeping while it saves
    // the cue, which is no change of the track.
    void setStoredId(int id);
    void setStoredTrackId(TrackId trackId);
    void setType(int type);
    void setPosition(double samplePosition);
    void setLength(double length);
    void setHotCue(int hotCue);
    void setLabel(const QString& label);

    // Cleared by storage after a successful save; emits nothing.
    void setDirty(bool dirty);

  signals:
    void updated();

  private:
    mutable std::mutex m_mutex;
    bool m_bDirty;
    int m_iId;
    TrackId m_trackId;
    int m_iType;
    double m_samplePosition;
    double m_length;
    int m_iHotCue;
    QString m_label;
    QColor m_color;
};

// Shares ownership of one Cue. When the last owner goes the cue is deleted
// by the event loop of its thread (deleteLater), so that a queued updated()
// still finds it; a cue whose thread has ended is deleted at once.
class CuePointer : public std::shared_ptr<Cue> {
  public:
    CuePointer() = default;
    explicit CuePointer(Cue* pCue)
            : std::shared_ptr<Cue>(pCue, deleteLater) {
    }

  private:
    static void deleteLater(Cue* pCue);
};
