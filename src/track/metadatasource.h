#pragma once

#include <QDateTime>
#include <QSharedPointer>
#include <utility>

class QImage;

namespace tarvo {

class TrackMetadata;

// Reads and writes the tags and the embedded cover art of one file.
class MetadataSource {
  public:
    virtual ~MetadataSource() = default;

    enum class ImportResult {
        Succeeded = 0,
        Failed = 1,
        Unavailable = 2,
    };
    enum class ExportResult {
        Succeeded = 0,
        Failed = 1,
        Unavailable = 2,
    };

    // The time is the moment at which file and metadata agree (the file's
    // last-modified time after a successful import or export).
    //
    // Either pointer may be null; the caller's values are changed only
    // where the file has something to say.
    virtual std::pair<ImportResult, QDateTime> importTrackMetadataAndCoverImage(
            TrackMetadata* pTrackMetadata, QImage* pCoverImage) const {
        Q_UNUSED(pTrackMetadata);
        Q_UNUSED(pCoverImage);
        return std::make_pair(ImportResult::Unavailable, QDateTime());
    }

    virtual std::pair<ExportResult, QDateTime> exportTrackMetadata(
            const TrackMetadata& trackMetadata) const {
        Q_UNUSED(trackMetadata);
        return std::make_pair(ExportResult::Unavailable, QDateTime());
    }
};

typedef QSharedPointer<MetadataSource> MetadataSourcePointer;

} // namespace tarvo
