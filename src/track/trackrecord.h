#pragma once

#include <QDateTime>
#include <QString>

#include "track/coverinforelative.h"
#include "track/keys.h"
#include "track/playcounter.h"
#include "track/trackid.h"
#include "track/trackmetadata.h"

// The whole persistent record of a track: what the library stores of it.
// A plain value; the owning Track guards it with its own lock.
class TrackRecord final {
  public:
    explicit TrackRecord(TrackId id = TrackId());

    const tarvo::TrackMetadata& getMetadata() const {
        return m_metadata;
    }
    tarvo::TrackMetadata& refMetadata() {
        return m_metadata;
    }
    // Replaces the key text too: the imported one wins.
    void setMetadata(tarvo::TrackMetadata metadata) {
        m_metadata = std::move(metadata);
    }

    const TrackId& getId() const {
        return m_id;
    }
    void setId(TrackId id) {
        m_id = id;
    }

    bool getMetadataSynchronized() const {
        return m_metadataSynchronized;
    }
    void setMetadataSynchronized(bool metadataSynchronized) {
        m_metadataSynchronized = metadataSynchronized;
    }

    const CoverInfoRelative& getCoverInfo() const {
        return m_coverInfo;
    }
    void setCoverInfo(CoverInfoRelative coverInfo) {
        m_coverInfo = std::move(coverInfo);
    }

    const QDateTime& getDateAdded() const {
        return m_dateAdded;
    }
    void setDateAdded(QDateTime dateAdded) {
        m_dateAdded = std::move(dateAdded);
    }

    const QString& getFileType() const {
        return m_fileType;
    }
    void setFileType(QString fileType) {
        m_fileType = std::move(fileType);
    }

    const QString& getUrl() const {
        return m_url;
    }
    void setUrl(QString url) {
        m_url = std::move(url);
    }

    const PlayCounter& getPlayCounter() const {
        return m_playCounter;
    }
    PlayCounter& refPlayCounter() {
        return m_playCounter;
    }
    void setPlayCounter(PlayCounter playCounter) {
        m_playCounter = playCounter;
    }

    // In samples.
    double getCuePoint() const {
        return m_cuePoint;
    }
    void setCuePoint(double cuePoint) {
        m_cuePoint = cuePoint;
    }

    int getRating() const {
        return m_rating;
    }
    void setRating(int rating) {
        m_rating = rating;
    }

    bool getBpmLocked() const {
        return m_bpmLocked;
    }
    void setBpmLocked(bool bpmLocked) {
        m_bpmLocked = bpmLocked;
    }

    const Keys& getKeys() const {
        return m_keys;
    }
    // Also sets the track info's key text from the global key.
    void setKeys(const Keys& keys);
    void resetKeys() {
        setKeys(Keys());
    }
    QString getGlobalKeyText() const;

    // Keys parsed from a key text. A text that names a key replaces keys
    // with another global key (true) and leaves the same one (false); a
    // text that names no key clears the keys and reports a change.
    bool updateGlobalKeyText(const QString& keyText, tarvo::track::io::key::Source keySource);

  private:
    tarvo::TrackMetadata m_metadata;
    TrackId m_id;
    bool m_metadataSynchronized = false;
    CoverInfoRelative m_coverInfo;
    QDateTime m_dateAdded;
    QString m_fileType;
    QString m_url;
    PlayCounter m_playCounter;
    double m_cuePoint = 0.0;
    int m_rating = 0;
    bool m_bpmLocked = false;
    Keys m_keys;
};
