#pragma once

#include <QDateTime>
#include <QString>

class QFileInfo;

#include "track/metadatasource.h"
#include "track/taglibfiletype.h"

namespace tarvo {

// Tag access through TagLib. Every call opens the file afresh and closes it
// before returning, so it works whether or not the audio is open. Exports
// write into a "_temp" copy that then replaces the file; the original stays
// untouched (or comes back from its "_orig" backup) unless the final rename
// succeeds. Exports of the whole process are serialised.
class MetadataSourceTagLib : public MetadataSource {
  public:
    explicit MetadataSourceTagLib(QString fileName);
    // The type decides the TagLib file class, whatever the name's suffix.
    MetadataSourceTagLib(QString fileName, taglib::FileType fileType);
    ~MetadataSourceTagLib() override = default;

    std::pair<ImportResult, QDateTime> importTrackMetadataAndCoverImage(
            TrackMetadata* pTrackMetadata, QImage* pCoverImage) const override;

    std::pair<ExportResult, QDateTime> exportTrackMetadata(
            const TrackMetadata& trackMetadata) const override;

    // When file and metadata agree: the file's last-modified time (UTC), or
    // the current time when the file system reports none.
    static QDateTime getFileSynchronizedAt(const QFileInfo& fileInfo);

    const QString& getFileName() const {
        return m_fileName;
    }
    taglib::FileType getFileType() const {
        return m_fileType;
    }

  private:
    QString m_fileName;
    taglib::FileType m_fileType;
};

} // namespace tarvo
