/*
 * Imports tags and cover art from audio files through TagLib and exports track metadata back into
 * them. An import opens the file by its type, checks the audio properties and reads the preferred
 * tag that is present, falling back to lesser ones. An export works on a temporary copy: a saver
 * writes the tags, the copy is saved and closed, then read back through the import code, and only
 * a copy that matches replaces the file. The savers and the import have to agree on the preferred
 * tag, because the check after an export sees the tag that the import picks.
 */
#include "sources/metadatasourcetaglib.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <memory>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

#include <taglib/aifffile.h>
#include <taglib/apetag.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>

#include "sources/safelywritablefile.h"
#include "track/trackmetadataape.h"
#include "track/trackmetadataid3v2.h"
#include "track/trackmetadatamp4.h"
#include "track/trackmetadatataglib.h"
#include "track/trackmetadataxiph.h"
#include "util/logger.h"

namespace tarvo {

namespace {

const Logger kLogger("MetadataSourceTagLib");

// Two exports of one file at the same time could corrupt it or lose its
// backup; tracks outside the track cache are not serialised by a track
// lock, so every export of the process takes this one.
QMutex s_exportMutex;

// TagLib's middle setting between speed and accuracy of the audio properties. Every file object
// here is opened with it, so an import and the check after an export look at a file in the same
// way.
constexpr auto kReadStyle = TagLib::AudioProperties::Average;

// Text chunks of AIFF files that carry no ID3v2 chunk.
class AiffFile : public TagLib::RIFF::AIFF::File {
  public:
    explicit AiffFile(TagLib::FileName fileName)
            : TagLib::RIFF::AIFF::File(fileName, true, kReadStyle) {
    }

    // Fills title, artist and comment from the chunks; where a chunk is repeated, the last one
    // wins. Returns false without a target, so an import of the cover alone reports no tags for
    // such a file.
    bool importTrackMetadataFromTextChunks(TrackMetadata* pTrackMetadata) {
        if (!pTrackMetadata) {
            return false;
        }
        bool found = false;
        for (unsigned int i = 0; i < chunkCount(); ++i) {
            const TagLib::ByteVector name = chunkName(i);
            if (name != "NAME" && name != "AUTH" && name != "ANNO") {
                continue;
            }
            const TagLib::ByteVector data = chunkData(i);
            // The explicit size is needed because chunk data need not end in a zero byte. Latin-1
            // has a character for every byte, so the conversion cannot fail.
            const QString text = QString::fromLatin1(data.data(), static_cast<int>(data.size()));
            if (name == "NAME") {
                pTrackMetadata->refTrackInfo().setTitle(text);
            } else if (name == "AUTH") {
                pTrackMetadata->refTrackInfo().setArtist(text);
            } else {
                pTrackMetadata->refTrackInfo().setComment(text);
            }
            found = true;
        }
        return found;
    }
};

// One export: writes the metadata into the tags of the (temporary) file
// in its constructor; saving and closing happen later.
class TagSaver {
  public:
    // Savers are deleted through this type, and that deletion is what closes the file.
    virtual ~TagSaver() = default;
    virtual bool hasModifiedTags() const = 0;
    virtual bool saveModifiedTags() = 0;
    // The tag that the saved file reads back, as the export wrote it.
    const taglib::ExportedTag& exportedTag() const {
        // Refers into the saver: copy it before the saver is destroyed.
        return m_exportedTag;
    }

  protected:
    explicit TagSaver(taglib::ExportedTag::Type type)
            : m_exportedTag{type} {
    }
    taglib::ExportedTag m_exportedTag;
};

class MpegTagSaver : public TagSaver {
  public:
    MpegTagSaver(TagLib::FileName fileName, const TrackMetadata& trackMetadata)
            : TagSaver(taglib::ExportedTag::Type::ID3v2),
              m_file(fileName, true, kReadStyle),
              m_modifiedTagsBitmask(exportTrackMetadata(&m_file, trackMetadata, &m_exportedTag)) {
    }
    bool hasModifiedTags() const override {
        return m_modifiedTagsBitmask != TagLib::MPEG::File::NoTags;
    }
    bool saveModifiedTags() override {
        // Only the tags written; every other tag type, ID3v1 included, goes.
        return m_file.save(m_modifiedTagsBitmask, TagLib::File::StripOthers,
                TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate);
    }

  private:
    // The import reads the ID3v2 tag where there is one, else the APE tag.
    static int exportTrackMetadata(TagLib::MPEG::File* pFile,
            const TrackMetadata& trackMetadata,
            taglib::ExportedTag* pExportedTag) {
        // Collects one bit for each tag type that was written. NoTags at the end, also for an
        // invalid file, means that there is nothing to save.
        int modifiedTagsBitmask = TagLib::MPEG::File::NoTags;
        if (!pFile->isValid()) {
            return modifiedTagsBitmask;
        }
        // With both tags present both are updated, and ID3v2 ends up as the exported tag because
        // its step comes last, just as the import prefers it. With only an APE tag, only that one
        // is written. With neither, or with just an ID3v1 tag, an ID3v2 tag is created.
        const bool hasAPETag = pFile->hasAPETag();
        if (hasAPETag &&
                taglib::exportTrackMetadataIntoAPETag(pFile->APETag(), trackMetadata)) {
            modifiedTagsBitmask |= TagLib::MPEG::File::APE;
            *pExportedTag = taglib::ExportedTag{taglib::ExportedTag::Type::APE};
        }
        // TagLib keeps an (empty) ID3v2 tag object for every file, so ask
        // whether the file has one: it is created only without an APE tag.
        if (!hasAPETag || pFile->hasID3v2Tag()) {
            TagLib::ID3v2::Tag* pTag = pFile->ID3v2Tag(true);
            // Taken before the export changes the tag, but stored only if that export succeeds, so
            // that a noted APE tag is not replaced by one that was not written.
            const taglib::ExportedTag exportedTag = taglib::exportedTagOfID3v2Tag(*pTag);
            if (taglib::exportTrackMetadataIntoID3v2Tag(pTag, trackMetadata)) {
                modifiedTagsBitmask |= TagLib::MPEG::File::ID3v2;
                *pExportedTag = exportedTag;
            }
        }
        return modifiedTagsBitmask;
    }

    // Declared ahead of the bitmask because members are initialised in this order and the
    // bitmask's initialiser writes into the tags of the open file.
    TagLib::MPEG::File m_file;
    int m_modifiedTagsBitmask;
};

// Savers whose file class saves every tag it holds with File::save().
template<typename FileType>
class FileTagSaver : public TagSaver {
  public:
    bool hasModifiedTags() const override {
        return m_modified;
    }
    bool saveModifiedTags() override {
        return m_file.save();
    }

  protected:
    // Only opens the file; the derived constructors run after this one and write into the tags of
    // m_file.
    FileTagSaver(TagLib::FileName fileName, taglib::ExportedTag::Type type)
            : TagSaver(type),
              m_file(fileName, true, kReadStyle) {
    }
    FileType m_file;
    // Stays false unless a derived constructor writes something, so an invalid file is never
    // saved.
    bool m_modified = false;
};

class Mp4TagSaver : public FileTagSaver<TagLib::MP4::File> {
  public:
    Mp4TagSaver(TagLib::FileName fileName, const TrackMetadata& trackMetadata)
            : FileTagSaver(fileName, taglib::ExportedTag::Type::MP4) {
        m_modified = m_file.isValid() &&
                taglib::exportTrackMetadataIntoMP4Tag(m_file.tag(), trackMetadata);
    }
};

class FlacTagSaver : public FileTagSaver<TagLib::FLAC::File> {
  public:
    // The import reads the Xiph comment where it holds data, else the
    // ID3v2 tag.
    FlacTagSaver(TagLib::FileName fileName, const TrackMetadata& trackMetadata)
            : FileTagSaver(fileName, taglib::ExportedTag::Type::VorbisComment) {
        if (!m_file.isValid()) {
            return;
        }
        const bool hasID3v2Tag = m_file.hasID3v2Tag();
        if (hasID3v2Tag) {
            m_exportedTag = taglib::exportedTagOfID3v2Tag(*m_file.ID3v2Tag());
            m_modified = taglib::exportTrackMetadataIntoID3v2Tag(m_file.ID3v2Tag(), trackMetadata);
        }
        // A Xiph comment is created only for files without an ID3v2 tag
        // (TagLib keeps an empty comment object for every file).
        if ((!hasID3v2Tag || m_file.hasXiphComment()) &&
                taglib::exportTrackMetadataIntoXiphComment(
                        m_file.xiphComment(true), trackMetadata)) {
            m_modified = true;
            // An import takes the Xiph comment only where it holds data. If it is still empty
            // after the export and there is an ID3v2 tag, the import will read ID3v2, so that
            // stays the exported tag.
            if (!hasID3v2Tag || !m_file.xiphComment()->isEmpty()) {
                m_exportedTag = taglib::ExportedTag{taglib::ExportedTag::Type::VorbisComment};
            }
        }
    }
};

class OggTagSaver : public FileTagSaver<TagLib::Ogg::Vorbis::File> {
  public:
    OggTagSaver(TagLib::FileName fileName, const TrackMetadata& trackMetadata)
            : FileTagSaver(fileName, taglib::ExportedTag::Type::VorbisComment) {
        // Writes nothing: m_modified stays false, so the export ends as Failed and the file keeps
        // its tags.
        Q_UNUSED(trackMetadata);
        kLogger.warning() << "Skipping export of metadata into Ogg file due to serious bug in TagLib 1.11.1"
                          << "https://github.com/taglib/taglib/issues/864";
    }
};

class OpusTagSaver : public FileTagSaver<TagLib::Ogg::Opus::File> {
  public:
    OpusTagSaver(TagLib::FileName fileName, const TrackMetadata& trackMetadata)
            : FileTagSaver(fileName, taglib::ExportedTag::Type::VorbisComment) {
        m_modified = m_file.isValid() &&
                taglib::exportTrackMetadataIntoXiphComment(m_file.tag(), trackMetadata);
    }
};

class WavPackTagSaver : public FileTagSaver<TagLib::WavPack::File> {
  public:
    WavPackTagSaver(TagLib::FileName fileName, const TrackMetadata& trackMetadata)
            : FileTagSaver(fileName, taglib::ExportedTag::Type::APE) {
        // Passing true creates the APE tag when the file has none; it is the tag type that an
        // import looks for first.
        m_modified = m_file.isValid() &&
                taglib::exportTrackMetadataIntoAPETag(m_file.APETag(true), trackMetadata);
    }
};

class WavTagSaver : public FileTagSaver<TagLib::RIFF::WAV::File> {
  public:
    // The import reads the ID3v2 tag; the INFO tag only without one.
    WavTagSaver(TagLib::FileName fileName, const TrackMetadata& trackMetadata)
            : FileTagSaver(fileName, taglib::ExportedTag::Type::ID3v2) {
        if (!m_file.isValid()) {
            return;
        }
        TagLib::ID3v2::Tag* pTag = m_file.ID3v2Tag();
        if (pTag) {
            m_exportedTag = taglib::exportedTagOfID3v2Tag(*pTag);
        }
        m_modified = taglib::exportTrackMetadataIntoID3v2Tag(pTag, trackMetadata);
        // An INFO tag that is already there is updated along with the ID3v2 tag and is by itself
        // reason enough to save; none is created here.
        if (m_file.hasInfoTag()) {
            taglib::exportTrackMetadataIntoTag(m_file.InfoTag(), trackMetadata,
                    taglib::WRITE_TAG_OMIT_NONE);
            m_modified = true;
        }
    }
};

class AiffTagSaver : public FileTagSaver<TagLib::RIFF::AIFF::File> {
  public:
    AiffTagSaver(TagLib::FileName fileName, const TrackMetadata& trackMetadata)
            : FileTagSaver(fileName, taglib::ExportedTag::Type::ID3v2) {
        if (!m_file.isValid()) {
            return;
        }
        // The ID3v2 tag is the one tag written here; the text chunks that an import can fall back
        // to are left alone.
        TagLib::ID3v2::Tag* pTag = m_file.tag();
        if (pTag) {
            m_exportedTag = taglib::exportedTagOfID3v2Tag(*pTag);
        }
        m_modified = taglib::exportTrackMetadataIntoID3v2Tag(pTag, trackMetadata);
    }
};

// Creating a saver already puts the metadata into the tags in memory, but the file is not written
// until saveModifiedTags(). Null means that the type has no saver.
std::unique_ptr<TagSaver> newTagSaver(taglib::FileType fileType,
        TagLib::FileName fileName,
        const TrackMetadata& trackMetadata) {
    switch (fileType) {
    case taglib::FileType::MP3:
        return std::make_unique<MpegTagSaver>(fileName, trackMetadata);
    case taglib::FileType::MP4:
        return std::make_unique<Mp4TagSaver>(fileName, trackMetadata);
    case taglib::FileType::FLAC:
        return std::make_unique<FlacTagSaver>(fileName, trackMetadata);
    case taglib::FileType::OGG:
        return std::make_unique<OggTagSaver>(fileName, trackMetadata);
    case taglib::FileType::OPUS:
        return std::make_unique<OpusTagSaver>(fileName, trackMetadata);
    case taglib::FileType::WV:
        return std::make_unique<WavPackTagSaver>(fileName, trackMetadata);
    case taglib::FileType::WAV:
        return std::make_unique<WavTagSaver>(fileName, trackMetadata);
    case taglib::FileType::AIFF:
        return std::make_unique<AiffTagSaver>(fileName, trackMetadata);
    case taglib::FileType::Unknown:
        break;
    }
    return nullptr;
}

// TagLib reads what there is of a tag that ends before its header says;
// the import keeps those fields and says so. MP3 files start with the tag.
void warnIfTruncated(TagLib::MPEG::File& file, const TagLib::ID3v2::Tag& tag) {
    // A tag without a header counts as 0 bytes and gives no warning. A header that claims 5000
    // bytes in a file of 3000 bytes does.
    const long tagSize = tag.header() ? static_cast<long>(tag.header()->completeTagSize()) : 0;
    if (tagSize > file.length()) {
        kLogger.warning() << "Truncated ID3v2 tag of" << tagSize << "bytes in file of"
                          << file.length() << "bytes:" << file.name()
                          << "- importing the frames that could be read";
    }
}

const char* whatToImport(const TrackMetadata* pTrackMetadata, const QImage* pCoverImage) {
    if (pTrackMetadata && pCoverImage) {
        return "track metadata and cover art";
    }
    return pTrackMetadata ? "track metadata" : "cover art";
}

// Keeps a readable file without tags apart from one that cannot be read: the former, if it has
// audio, gives Unavailable with a file time, the latter Failed without one.
enum class FileImport { TagsFound, NoTags, Unreadable };

// Also tells whether TagLib found audio: it opens garbage named ".mp3" as a
// "valid" file with a sample rate of 0. A header whose sample rate TagLib
// wraps to a negative value is still an audio header; the wrapped value
// itself is never stored.
bool readAudioProperties(TrackMetadata* pTrackMetadata, const TagLib::File& file,
        bool* pAudioFound) {
    *pAudioFound = false;
    // The return value tells whether the file could be read, *pAudioFound whether it holds audio.
    // The two can differ, so tags may be read from a file that the caller then rejects for its
    // lack of audio.
    if (!taglib::readAudioProperties(pTrackMetadata, file)) {
        return false;
    }
    const TagLib::AudioProperties* pProperties = file.audioProperties();
    *pAudioFound = pProperties && pProperties->sampleRate() != 0;
    return true;
}

// Each reads metadata and cover from one tag.
FileImport importFromTag(TrackMetadata* pTrackMetadata, QImage* pCoverImage,
        const TagLib::ID3v2::Tag& tag) {
    taglib::importTrackMetadataFromID3v2Tag(pTrackMetadata, tag);
    taglib::importCoverImageFromID3v2Tag(pCoverImage, tag);
    // Says that a tag was present, not that any field or cover was found in it. Either target may
    // be null when only the other is wanted.
    return FileImport::TagsFound;
}

FileImport importFromTag(TrackMetadata* pTrackMetadata, QImage* pCoverImage,
        const TagLib::APE::Tag& tag) {
    taglib::importTrackMetadataFromAPETag(pTrackMetadata, tag);
    taglib::importCoverImageFromAPETag(pCoverImage, tag);
    return FileImport::TagsFound;
}

FileImport importFromTag(TrackMetadata* pTrackMetadata, QImage* pCoverImage,
        const TagLib::Ogg::XiphComment& tag) {
    taglib::importTrackMetadataFromVorbisCommentTag(pTrackMetadata, tag);
    taglib::importCoverImageFromVorbisCommentTag(pCoverImage, tag);
    return FileImport::TagsFound;
}

FileImport importFromTag(TrackMetadata* pTrackMetadata, QImage* pCoverImage,
        const TagLib::MP4::Tag& tag) {
    taglib::importTrackMetadataFromMP4Tag(pTrackMetadata, tag);
    taglib::importCoverImageFromMP4Tag(pCoverImage, tag);
    return FileImport::TagsFound;
}

// The generic tag, which carries no cover.
FileImport importFromGenericTag(TrackMetadata* pTrackMetadata, const TagLib::Tag* pTag) {
    if (!pTag) {
        return FileImport::NoTags;
    }
    taglib::importTrackMetadataFromTag(pTrackMetadata, *pTag);
    return FileImport::TagsFound;
}

// MP4, Ogg Vorbis and Opus files: their one tag, when it exists.
template<typename FileType>
FileImport importFromFileTag(TagLib::FileName fileName,
        TrackMetadata* pTrackMetadata,
        QImage* pCoverImage,
        bool* pAudioFound) {
    FileType file(fileName, true, kReadStyle);
    if (!readAudioProperties(pTrackMetadata, file, pAudioFound)) {
        return FileImport::Unreadable;
    }
    // The static type of tag() selects the overload: MP4::Tag for MP4, XiphComment for Ogg Vorbis
    // and Opus. The tag belongs to the file object, so it has to be used before this function
    // returns.
    const auto* pTag = file.tag();
    return pTag ? importFromTag(pTrackMetadata, pCoverImage, *pTag) : FileImport::NoTags;
}

// Per file type; Unreadable: TagLib cannot read the file.
FileImport importFromFile(taglib::FileType fileType,
        TagLib::FileName fileName,
        TrackMetadata* pTrackMetadata,
        QImage* pCoverImage,
        bool* pAudioFound) {
    switch (fileType) {
    case taglib::FileType::AIFF: {
        AiffFile file(fileName);
        // This check comes before the tags in each branch that opens a file: an unreadable one
        // leaves here and its tags are not imported.
        if (!readAudioProperties(pTrackMetadata, file, pAudioFound)) {
            return FileImport::Unreadable;
        }
        if (file.hasID3v2Tag() && file.tag()) {
            return importFromTag(pTrackMetadata, pCoverImage, *file.tag());
        }
        // Reached without a usable ID3v2 tag. Text chunks hold no cover, so pCoverImage stays
        // untouched.
        return file.importTrackMetadataFromTextChunks(pTrackMetadata) ? FileImport::TagsFound
                                                                      : FileImport::NoTags;
    }
    case taglib::FileType::FLAC: {
        TagLib::FLAC::File file(fileName, true, kReadStyle);
        // The picture blocks count whatever the audio properties say.
        if (pCoverImage) {
            *pCoverImage = taglib::importCoverImageFromVorbisCommentPictureList(file.pictureList());
        }
        // The cover may already be set at this point even when the result is Unreadable.
        if (!readAudioProperties(pTrackMetadata, file, pAudioFound)) {
            return FileImport::Unreadable;
        }
        // The same order as in FlacTagSaver; a change on one side alone makes the check after an
        // export look at the wrong tag.
        if (taglib::hasXiphComment(file)) {
            return importFromTag(pTrackMetadata, pCoverImage, *file.xiphComment());
        }
        if (file.hasID3v2Tag()) {
            return importFromTag(pTrackMetadata, pCoverImage, *file.ID3v2Tag());
        }
        return importFromGenericTag(pTrackMetadata, file.tag());
    }
    case taglib::FileType::MP3: {
        TagLib::MPEG::File file(fileName, true, kReadStyle);
        if (!readAudioProperties(pTrackMetadata, file, pAudioFound)) {
            return FileImport::Unreadable;
        }
        // ID3v2 goes before APE, which is why MpegTagSaver names ID3v2 when it wrote both. The
        // generic tag at the end lets files with only an ID3v1 tag be read.
        if (taglib::hasID3v2Tag(file)) {
            warnIfTruncated(file, *file.ID3v2Tag());
            return importFromTag(pTrackMetadata, pCoverImage, *file.ID3v2Tag());
        }
        if (taglib::hasAPETag(file)) {
            return importFromTag(pTrackMetadata, pCoverImage, *file.APETag());
        }
        return importFromGenericTag(pTrackMetadata, file.tag());
    }
    case taglib::FileType::MP4:
        return importFromFileTag<TagLib::MP4::File>(
                fileName, pTrackMetadata, pCoverImage, pAudioFound);
    case taglib::FileType::OGG:
        return importFromFileTag<TagLib::Ogg::Vorbis::File>(
                fileName, pTrackMetadata, pCoverImage, pAudioFound);
    case taglib::FileType::OPUS:
        return importFromFileTag<TagLib::Ogg::Opus::File>(
                fileName, pTrackMetadata, pCoverImage, pAudioFound);
    case taglib::FileType::WAV: {
        TagLib::RIFF::WAV::File file(fileName, true, kReadStyle);
        if (!readAudioProperties(pTrackMetadata, file, pAudioFound)) {
            return FileImport::Unreadable;
        }
        if (file.hasID3v2Tag()) {
            return importFromTag(pTrackMetadata, pCoverImage, *file.ID3v2Tag());
        }
        if (file.hasInfoTag()) {
            taglib::importTrackMetadataFromTagAllFields(pTrackMetadata, *file.InfoTag());
            return FileImport::TagsFound;
        }
        return FileImport::NoTags;
    }
    case taglib::FileType::WV: {
        TagLib::WavPack::File file(fileName, true, kReadStyle);
        if (!readAudioProperties(pTrackMetadata, file, pAudioFound)) {
            return FileImport::Unreadable;
        }
        if (taglib::hasAPETagOfWavPackFile(file)) {
            return importFromTag(pTrackMetadata, pCoverImage, *file.APETag());
        }
        return importFromGenericTag(pTrackMetadata, file.tag());
    }
    case taglib::FileType::Unknown:
        break;
    }
    // An Unknown type ends here with *pAudioFound left as the caller set it, so callers start it
    // at false.
    return FileImport::Unreadable;
}

// The file that an export wrote reads again with audio and with every
// field that was written, through the tag that the export wrote.
bool readsBackAsWritten(taglib::FileType fileType, const QString& fileName,
        const TrackMetadata& written, const taglib::ExportedTag& exportedTag) {
    const QByteArray encodedFileName = QFile::encodeName(fileName);
    // A fresh object: a field that the file did not keep stays at its default here and can show up
    // as a difference.
    TrackMetadata read;
    bool audioFound = false;
    // No cover is asked for, as the savers write track metadata only. NoTags is not refused at
    // this point: the comparison of the fields decides.
    if (importFromFile(fileType, encodedFileName.constData(), &read, nullptr, &audioFound) ==
                    FileImport::Unreadable ||
            !audioFound) {
        return false;
    }
    const QStringList differing = taglib::fieldsReadBackOtherwise(exportedTag, written, read);
    if (!differing.isEmpty()) {
        kLogger.warning() << "Fields read back otherwise from" << fileName << ":"
                          << differing.join(QStringLiteral(", "));
        return false;
    }
    return true;
}

} // namespace

// Gives the file's modification time in UTC. It falls back from stat() to the file info and then
// to the current time, so callers get a valid time even for a file that is gone.
QDateTime MetadataSourceTagLib::getFileSynchronizedAt(const QFileInfo& fileInfo) {
#ifdef Q_OS_LINUX
    // Read in UTC at once: the local last-modified time and its conversion
    // each look at the time zone file again.
    const QByteArray path = QFile::encodeName(fileInfo.filePath());
    struct stat status;
    if (!path.isEmpty() && ::stat(path.constData(), &status) == 0) {
        // For 12 s and 345678901 ns this gives 12000 + 345 = 12345 ms; the integer division drops
        // the rest. The cast keeps the multiplication in 64 bits where time_t is narrower.
        const qint64 msecs = static_cast<qint64>(status.st_mtim.tv_sec) * 1000 +
                status.st_mtim.tv_nsec / 1000000;
        // The file system's "no time", as the file info takes it.
        if (msecs != 0) {
            return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
        }
    }
#endif
    const QDateTime lastModified = fileInfo.lastModified();
    if (lastModified.isValid()) {
        return lastModified.toUTC();
    }
    return QDateTime::currentDateTimeUtc();
}

// The type is derived from the member because the parameter has been moved from by then; this
// needs m_fileName to be declared before m_fileType.
MetadataSourceTagLib::MetadataSourceTagLib(QString fileName)
        : m_fileName(std::move(fileName)),
          m_fileType(taglib::getFileTypeFromFileName(m_fileName)) {
}

// Takes the type as given, whatever the ending of the file name says.
MetadataSourceTagLib::MetadataSourceTagLib(QString fileName, taglib::FileType fileType)
        : m_fileName(std::move(fileName)),
          m_fileType(fileType) {
}

// Either pointer may be null, but not both. The time belongs to the result: it is set when the
// file was read and has audio, with or without tags, and invalid in the other cases, so callers
// must not store it unchecked.
std::pair<MetadataSource::ImportResult, QDateTime>
MetadataSourceTagLib::importTrackMetadataAndCoverImage(
        TrackMetadata* pTrackMetadata, QImage* pCoverImage) const {
    if (!pTrackMetadata && !pCoverImage) {
        kLogger.warning() << "Nothing to import" << "from file" << m_fileName
                          << "with type" << m_fileType;
        return std::make_pair(ImportResult::Unavailable, QDateTime());
    }
    if (Logger::traceEnabled()) {
        kLogger.trace() << "Importing" << whatToImport(pTrackMetadata, pCoverImage)
                        << "from file" << m_fileName << "with type" << m_fileType;
    }
    // A file that could not be read does not agree with the track: its
    // result carries no synchronisation time.
    if (m_fileType == taglib::FileType::Unknown) {
        kLogger.warning() << "Cannot import track metadata" << "from file" << m_fileName
                          << "with unknown or unsupported type" << m_fileType;
        return std::make_pair(ImportResult::Failed, QDateTime());
    }
    const QByteArray encodedFileName = QFile::encodeName(m_fileName);
    bool audioFound = false;
    const FileImport imported = importFromFile(m_fileType, encodedFileName.constData(),
            pTrackMetadata, pCoverImage, &audioFound);
    // Checked before TagsFound, so that tags read from a file without audio still end as Failed.
    // The targets may already be filled by then; only the result tells whether they count.
    if (imported != FileImport::Unreadable && !audioFound) {
        // The tags of a file cut short may have been read, but that file is
        // no track that the metadata could agree with.
        kLogger.warning() << "No audio found" << "in file" << m_fileName
                          << "with type" << m_fileType;
        return std::make_pair(ImportResult::Failed, QDateTime());
    }
    if (imported == FileImport::TagsFound) {
        return std::make_pair(ImportResult::Succeeded, getFileSynchronizedAt(QFileInfo(m_fileName)));
    }
    if (Logger::debugEnabled()) {
        kLogger.debug() << "No track metadata or cover art found" << "in file" << m_fileName
                        << "with type" << m_fileType;
    }
    if (imported == FileImport::Unreadable) {
        return std::make_pair(ImportResult::Failed, QDateTime());
    }
    // The file was read and has audio but no tags, so it does get a time.
    return std::make_pair(ImportResult::Unavailable, getFileSynchronizedAt(QFileInfo(m_fileName)));
}

std::pair<MetadataSource::ExportResult, QDateTime>
MetadataSourceTagLib::exportTrackMetadata(const TrackMetadata& trackMetadata) const {
    // Held to the end of the method, over copying, checking and committing, and shared by all
    // instances, so exports run one after another.
    const QMutexLocker locker(&s_exportMutex);
    kLogger.debug() << "Exporting track metadata" << "into file" << m_fileName
                    << "with type" << m_fileType;
    // Stays Failed through each branch that only logs; a successful commit() is the one way to
    // Succeeded.
    ExportResult result = ExportResult::Failed;
    {
        // Lives in its own block so that it is gone, together with a leftover copy, before the
        // file time is read at the end.
        SafelyWritableFile safelyWritableFile(m_fileName,
                SafelyWritableFile::SafetyMode::Temporary);
        if (!safelyWritableFile.isReady()) {
            kLogger.warning() << "Unable to export track metadata into file" << m_fileName
                              << "- Please check file permissions and storage space";
            return std::make_pair(ExportResult::Failed, getFileSynchronizedAt(QFileInfo(m_fileName)));
        }
        // The saver works on the temporary copy, not on m_fileName. The encoded name is kept in a
        // variable because constData() points into it.
        const QByteArray encodedFileName = QFile::encodeName(safelyWritableFile.fileName());
        std::unique_ptr<TagSaver> pTagSaver =
                newTagSaver(m_fileType, encodedFileName.constData(), trackMetadata);
        if (!pTagSaver) {
            kLogger.warning() << "Cannot export track metadata" << "into file" << m_fileName
                              << "with unknown or unsupported type" << m_fileType;
            // Unavailable is kept for types without a saver; a saver that changed nothing gives
            // Failed.
            result = ExportResult::Unavailable;
        } else if (!pTagSaver->hasModifiedTags()) {
            kLogger.warning() << "Failed to modify tags of file" << m_fileName;
        } else {
            bool saved = pTagSaver->saveModifiedTags();
            // A copy by value, since exportedTag() refers into the saver that the next line
            // destroys.
            const taglib::ExportedTag exportedTag = pTagSaver->exportedTag();
            pTagSaver.reset(); // closes the file before it is renamed
            // The order is fixed: save, close, read back, commit. Reading back before closing
            // could miss data that is still buffered, and after commit() it would be too late to
            // keep the old file.
            if (!saved) {
                kLogger.warning() << "Failed to save tags of file" << m_fileName;
            } else if (!readsBackAsWritten(m_fileType, safelyWritableFile.fileName(),
                               trackMetadata, exportedTag)) {
                // A damaged file that TagLib writes wrongly: the original
                // stays as it was.
                kLogger.warning() << "The tags saved into a copy of file" << m_fileName
                                  << "do not read back as written - the file is left unchanged";
            } else if (safelyWritableFile.commit()) {
                result = ExportResult::Succeeded;
            } else {
                kLogger.warning() << "Failed to save tags of file" << m_fileName;
            }
        }
        // The safe file goes here and removes a copy that is still there.
    }
    // After a commit this is the time of the new file, after a failure that of the file as it was.
    return std::make_pair(result, getFileSynchronizedAt(QFileInfo(m_fileName)));
}

} // namespace tarvo
