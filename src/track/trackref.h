#pragma once

#include <QFileInfo>
#include <QString>

#include "track/trackid.h"

class QDebug;

// Names a track by its file (absolute and canonical location) and its
// database id.
class TrackRef final {
  public:
    // The absolute file path; empty for an empty file info.
    static QString location(const QFileInfo& fileInfo) {
        return fileInfo.absoluteFilePath();
    }
    // The canonical file path; empty when the file does not exist.
    static QString canonicalLocation(const QFileInfo& fileInfo) {
        return fileInfo.canonicalFilePath();
    }

    static TrackRef fromFileInfo(const QFileInfo& fileInfo, TrackId id = TrackId()) {
        return TrackRef(location(fileInfo), canonicalLocation(fileInfo), id);
    }

    TrackRef() = default;
    TrackRef(const QString& location, const QString& canonicalLocation, TrackId id = TrackId())
            : m_location(location),
              m_canonicalLocation(canonicalLocation),
              m_id(id) {
    }
    TrackRef(const TrackRef& other, TrackId id)
            : m_location(other.m_location),
              m_canonicalLocation(other.m_canonicalLocation),
              m_id(id) {
    }
    TrackRef(const TrackRef&) = default;
    TrackRef(TrackRef&&) = default;
    TrackRef& operator=(const TrackRef&) = default;
    TrackRef& operator=(TrackRef&&) = default;

    bool hasLocation() const {
        return !m_location.isEmpty();
    }
    const QString& getLocation() const {
        return m_location;
    }

    bool hasCanonicalLocation() const {
        return !m_canonicalLocation.isEmpty();
    }
    const QString& getCanonicalLocation() const {
        return m_canonicalLocation;
    }

    bool hasId() const {
        return m_id.isValid();
    }
    TrackId getId() const {
        return m_id;
    }

  private:
    QString m_location;
    QString m_canonicalLocation;
    TrackId m_id;
};

// "[location | canonical location | id]"
QDebug operator<<(QDebug debug, const TrackRef& trackRef);
