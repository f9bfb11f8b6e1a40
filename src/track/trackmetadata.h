#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <cstdint>

#include "track/albuminfo.h"
#include "track/trackinfo.h"

namespace tarvo {

// Everything the tags of a file say, apart from the samples: audio
// properties as reported by the tag reader plus the album and track parts.
class TrackMetadata final {
  public:
    static constexpr int kCalendarYearInvalid = 0;

    TrackMetadata() = default;

    const AlbumInfo& getAlbumInfo() const {
        return m_albumInfo;
    }
    AlbumInfo& refAlbumInfo() {
        return m_albumInfo;
    }
    void setAlbumInfo(AlbumInfo albumInfo) {
        m_albumInfo = std::move(albumInfo);
    }

    const TrackInfo& getTrackInfo() const {
        return m_trackInfo;
    }
    TrackInfo& refTrackInfo() {
        return m_trackInfo;
    }
    void setTrackInfo(TrackInfo trackInfo) {
        m_trackInfo = std::move(trackInfo);
    }

    // kbit/s; 0 when absent.
    int32_t getBitrate() const {
        return m_bitrate;
    }
    void setBitrate(int32_t bitrate) {
        m_bitrate = bitrate;
    }
    int32_t getChannels() const {
        return m_channels;
    }
    void setChannels(int32_t channels) {
        m_channels = channels;
    }
    // Nanoseconds; 0 when absent.
    int64_t getDuration() const {
        return m_duration;
    }
    void setDuration(int64_t durationNanos) {
        m_duration = durationNanos;
    }
    int32_t getSampleRate() const {
        return m_sampleRate;
    }
    void setSampleRate(int32_t sampleRate) {
        m_sampleRate = sampleRate;
    }

    // Dates and years, locale-independent, ISO 8601. The parsers trim the
    // text and remove every blank before reading it.
    static QDate parseDate(QString str);
    static QDateTime parseDateTime(QString str);
    static QString formatDate(QDate date);
    static QString formatDateTime(QDateTime dateTime);
    static int parseCalendarYear(QString year, bool* pValid = nullptr);
    static QString formatCalendarYear(QString year, bool* pValid = nullptr);
    // A date-time, a date, a year or the simplified text, in that order
    // of preference.
    static QString reformatYear(QString year);

  private:
    int32_t m_bitrate = 0;
    int32_t m_channels = 0;
    int64_t m_duration = 0;
    int32_t m_sampleRate = 0;
    AlbumInfo m_albumInfo;
    TrackInfo m_trackInfo;
};

bool operator==(const TrackMetadata& lhs, const TrackMetadata& rhs);
inline bool operator!=(const TrackMetadata& lhs, const TrackMetadata& rhs) {
    return !(lhs == rhs);
}

} // namespace tarvo

QDebug operator<<(QDebug dbg, const tarvo::TrackMetadata& arg);
