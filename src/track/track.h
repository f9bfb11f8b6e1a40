#pragma once

#include <QAtomicInt>
#include <QDateTime>
#include <QFileInfo>
#include <QList>
#include <QMetaType>
#include <mutex>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <memory>

#include "proto/keys.pb.h"
#include "track/beats.h"
#include "track/coverinfo.h"
#include "track/cue.h"
#include "track/keys.h"
#include "track/metadatasource.h"
#include "track/playcounter.h"
#include "track/replaygain.h"
#include "track/trackid.h"
#include "track/trackpointer.h"
#include "track/trackrecord.h"
#include "util/duration.h"
#include "util/sandbox.h"

class Waveform;

// As in waveform/waveform.h; the track only stores and hands them out.
typedef QSharedPointer<Waveform> WaveformPointer;
typedef QSharedPointer<const Waveform> ConstWaveformPointer;


// The one live object per audio file that decks, library views, analyzers
// and dialogs share, always through a TrackPointer.
//
// Any thread may read and write a track. One recursive mutex guards every
// member except the waveforms and the analyzer progress. Setters lock,
// compare, store, set the dirty flag, unlock, and only then emit, once per
// change: what a setter does to the track's own cues and beats does not
// reach the track's slots. Lock
// order: the GlobalTrackCache's lock is taken before a track's, never
// after; a track never takes the cache lock.
class Track : public QObject {
    Q_OBJECT

    Q_PROPERTY(QString artist READ getArtist WRITE setArtist)
    Q_PROPERTY(QString title READ getTitle WRITE setTitle)
    Q_PROPERTY(QString album READ getAlbum WRITE setAlbum)
    Q_PROPERTY(QString albumArtist READ getAlbumArtist WRITE setAlbumArtist)
    Q_PROPERTY(QString genre READ getGenre WRITE setGenre)
    Q_PROPERTY(QString composer READ getComposer WRITE setComposer)
    Q_PROPERTY(QString grouping READ getGrouping WRITE setGrouping)
    Q_PROPERTY(QString year READ getYear WRITE setYear)
    Q_PROPERTY(QString track_number READ getTrackNumber WRITE setTrackNumber)
    Q_PROPERTY(QString track_total READ getTrackTotal WRITE setTrackTotal)
    Q_PROPERTY(int times_played READ getTimesPlayed)
    Q_PROPERTY(QString comment READ getComment WRITE setComment)
    Q_PROPERTY(double bpm READ getBpm WRITE setBpm)
    Q_PROPERTY(QString bpmFormatted READ getBpmText STORED false)
    Q_PROPERTY(QString key READ getKeyText WRITE setKeyTextByUser)
    Q_PROPERTY(double duration READ getDurationExact WRITE setDuration)
    Q_PROPERTY(QString durationFormatted READ getDurationTextSeconds STORED false)
    Q_PROPERTY(QString durationFormattedCentiseconds
                    READ getDurationTextCentiseconds STORED false)
    Q_PROPERTY(QString durationFormattedMilliseconds
                    READ getDurationTextMilliseconds STORED false)

  public:
    enum class DurationRounding {
        SECONDS = 0, // halves away from zero
        NONE = 1,
    };

    enum class ExportTrackMetadataResult {
        Succeeded = 0,
        Failed = 1,
        Skipped = 2,
    };

    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;
    ~Track() override;

    // Tracks outside the GlobalTrackCache, deleted with their last pointer.
    // A null token is replaced by one that the sandbox opens for the file.
    static TrackPointer createUncached(const QFileInfo& fileInfo,
            SecurityTokenPointer pSecurityToken = SecurityTokenPointer());
    static TrackPointer createUncachedWithId(const QFileInfo& fileInfo, TrackId trackId);

    // Location and file.
    QFileInfo getFileInfo() const;
    SecurityTokenPointer getSecurityToken() const;
    QString getLocation() const;
    // Refreshes the file info once when the canonical path comes back empty.
    QString getCanonicalLocation() const;
    QString getDirectory() const;
    QString getFileName() const;
    qint64 getFileSize() const;
    // Asks the file system anew on each call.
    bool exists() const;
    // "artist, title", or the title alone without an artist.
    QString getInfo() const;

    // Identity. Only the GlobalTrackCache changes the id: setId accepts an
    // id only while the current one is invalid or equal.
    TrackId getId() const;
    void setId(TrackId id);
    void resetId();

    // Text fields. The setters of artist to track total trim white space
    // first; comment, file type and URL are stored as passed.
    QString getArtist() const;
    void setArtist(const QString& artist);
    QString getTitle() const;
    void setTitle(const QString& title);
    QString getAlbum() const;
    void setAlbum(const QString& album);
    QString getAlbumArtist() const;
    void setAlbumArtist(const QString& albumArtist);
    QString getGenre() const;
    void setGenre(const QString& genre);
    QString getComposer() const;
    void setComposer(const QString& composer);
    QString getGrouping() const;
    void setGrouping(const QString& grouping);
    QString getYear() const;
    void setYear(const QString& year);
    QString getTrackNumber() const;
    void setTrackNumber(const QString& trackNumber);
    QString getTrackTotal() const;
    void setTrackTotal(const QString& trackTotal);
    QString getComment() const;
    void setComment(const QString& comment);
    QString getType() const;
    void setType(const QString& type);
    QString getURL() const;
    void setURL(const QString& url);

    // Audio properties.
    int getBitrate() const;
    QString getBitrateText() const;
    void setBitrate(int bitrate);
    int getChannels() const;
    void setChannels(int channels);
    int getSampleRate() const;
    void setSampleRate(int sampleRate);
    // Seconds: the stored nanoseconds times 1e-9.
    double getDuration(DurationRounding rounding) const;
    QString getDurationText(tarvo::Duration::Precision precision) const;
    void setDuration(qint64 durationNanos);
    // Seconds, multiplied by 1e9 and truncated toward zero.
    void setDuration(double durationSeconds);

    bool isBpmLocked() const;
    void setBpmLocked(bool bpmLocked);
    int getRating() const;
    void setRating(int rating);
    bool isMetadataSynchronized() const;
    void setMetadataSynchronized(bool metadataSynchronized);

    PlayCounter getPlayCounter() const;
    void setPlayCounter(const PlayCounter& playCounter);
    void updatePlayCounter(bool bPlayed = true);
    int getTimesPlayed() const;

    tarvo::ReplayGain getReplayGain() const;
    void setReplayGain(const tarvo::ReplayGain& replayGain);

    CoverInfoRelative getCoverInfo() const;
    quint16 getCoverHash() const;
    CoverInfo getCoverInfoWithLocation() const;
    void setCoverInfo(const CoverInfoRelative& coverInfo);

    // Stored without the dirty flag and without a signal.
    QDateTime getDateAdded() const;
    void setDateAdded(const QDateTime& dateAdded);

    // The whole metadata, and optionally the synchronized flag.
    void getTrackMetadata(tarvo::TrackMetadata* pTrackMetadata,
            bool* pMetadataSynchronized = nullptr) const;
    // Takes metadata read from the file's tags; a non-null time stamp means
    // record and file agree.
    void importMetadata(const tarvo::TrackMetadata& importedMetadata,
            const QDateTime& metadataSynchronized = QDateTime());

    // The user asked to write this track's metadata into its file; not
    // persistent.
    void markForMetadataExport();
    bool isMarkedForMetadataExport() const;
    // Holds the track lock for the whole file read and write.
    ExportTrackMetadataResult exportMetadata(tarvo::MetadataSourcePointer pMetadataSource);

    // BPM and beats. getBpm is 0 without beats or without a positive BPM.
    double getBpm() const;
    QString getBpmText() const;
    // 0 or less removes the beats; without beats a grid is made with the
    // cue point as first beat. Returns the value passed.
    double setBpm(double bpm);
    BeatsPointer getBeats() const;
    void setBeats(BeatsPointer pBeats);

    // Keys.
    Keys getKeys() const;
    tarvo::track::io::key::ChromaticKey getKey() const;
    QString getKeyText() const;
    // Marks dirty even for equal keys.
    void setKeys(const Keys& keys);
    // Changes and signals only when the keys change.
    void setKeyText(const QString& keyText,
            tarvo::track::io::key::Source keySource);

    // Cues. The main cue point is mirrored by the first cue of type 2.
    double getCuePoint() const;
    void setCuePoint(double cue);
    QList<CuePointer> getCuePoints() const;
    void setCuePoints(const QList<CuePointer>& cuePoints);
    CuePointer createAndAddCue();
    void removeCue(const CuePointer& pCue);
    void removeCuesOfType(int type);

    // Dirty state; the library saves a dirty track and marks it clean.
    bool isDirty() const;
    void markDirty();
    void markClean();
    // Counts the changes: a save that read the track at one count marks it
    // clean only when no change came in meanwhile (another thread may edit
    // a loaded track while it is saved). True when it is clean.
    quint64 getChangeCount() const;
    bool markCleanAt(quint64 changeCount);

    // Waveforms and analysis progress, without the lock.
    ConstWaveformPointer getWaveform() const;
    void setWaveform(ConstWaveformPointer pWaveform);
    ConstWaveformPointer getWaveformSummary() const;
    void setWaveformSummary(ConstWaveformPointer pWaveformSummary);
    int getAnalyzerProgress() const;
    void setAnalyzerProgress(int progress);

    // Replaces file info and token after the file moved; no dirty flag,
    // no signal.
    void relocate(const QFileInfo& fileInfo,
            SecurityTokenPointer pSecurityToken = SecurityTokenPointer());

  signals:
    void waveformUpdated();
    void waveformSummaryUpdated();
    void coverArtUpdated();
    void analyzerProgress(int progress);
    void bpmUpdated(double bpm);
    void beatsUpdated();
    void keyUpdated(double key);
    void keysUpdated();
    void ReplayGainUpdated(tarvo::ReplayGain replayGain);
    void cuesUpdated();
    void changed(Track* pTrack);
    void dirty(Track* pTrack);
    void clean(Track* pTrack);

  private slots:
    void slotCueUpdated();
    void slotBeatsUpdated();

  private:
    friend class GlobalTrackCache;

    typedef std::unique_lock<std::recursive_mutex> Locker;

    // Cached tracks are made only by the GlobalTrackCache.
    Track(const QFileInfo& fileInfo,
            SecurityTokenPointer pSecurityToken,
            TrackId trackId);

    // With the lock held: stores a differing value, then marks dirty and
    // unlocks. Returns false (and keeps the lock) for an equal value.
    template<typename T>
    bool compareAndSetAndUnlock(Locker* pLock, T* pField, const T& value);
    // The same for fields with a getter and a setter (of the record or of
    // its metadata).
    template<typename Object, typename Getter, typename Setter, typename T>
    bool setValueAndUnlock(Locker* pLock, Object* pObject, Getter getter, Setter setter,
            const T& value);
    // Sets the dirty flag, unlocks and emits dirty() (when the track was
    // clean) and changed().
    void markDirtyAndUnlock(Locker* pLock, bool bDirty = true);
    void setBeatsAndUnlock(Locker* pLock, BeatsPointer pBeats);
    // With the lock held: stores the beats' BPM, marks dirty, unlocks and
    // emits bpmUpdated() and beatsUpdated().
    void afterBeatsUpdated(Locker* pLock);
    // Connect and disconnect the beats' updated() and slotBeatsUpdated().
    void connectBeats();
    void disconnectBeats();
    void afterKeysUpdated(Locker* pLock);
    // A cue of this track in the track's thread; under the lock.
    CuePointer newCue() const;
    // Connects the cue's updated() to slotCueUpdated().
    void connectCue(const CuePointer& pCue);
    void disconnectCue(const CuePointer& pCue);

    // Property helpers.
    void setKeyTextByUser(const QString& keyText);
    double getDurationExact() const;
    QString getDurationTextSeconds() const;
    QString getDurationTextCentiseconds() const;
    QString getDurationTextMilliseconds() const;

    // Recursive: slots of the track's own cues and beats lock again on the
    // same thread. A std mutex, so that thread checkers see it.
    mutable std::recursive_mutex m_mutex;
    // Mutable: getCanonicalLocation refreshes it when the path is empty.
    mutable QFileInfo m_fileInfo;
    SecurityTokenPointer m_pSecurityToken;
    TrackRecord m_record;
    bool m_bDirty;
    quint64 m_changeCount = 0;
    bool m_bMarkedForMetadataExport;
    QList<CuePointer> m_cuePoints;
    BeatsPointer m_pBeats;

    // Not under the track's lock, so that the analyzer never waits for
    // it; a pointer-sized critical section of their own keeps the shared
    // pointers race-free.
    mutable std::mutex m_waveformMutex;
    ConstWaveformPointer m_waveform;
    ConstWaveformPointer m_waveformSummary;
    QAtomicInt m_analyzerProgress;
};

Q_DECLARE_METATYPE(Track*)
