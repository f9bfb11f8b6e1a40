/*
 * Finds, ranks and loads cover images for tracks. A guess first asks the installed reader for art
 * embedded in the audio file and, if that is null, lists the track's folder, picks one image by
 * name and describes it by file name and checksum. Loading goes the other way, from such a
 * description back to pixels. The only state callers can change is the reader, which a mutex
 * guards and which must be installed before embedded art can be found.
 */
#include "track/coverartutils.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringView>

#include <mutex>

#include "track/track.h"
#include "util/boundedimage.h"
#include "util/directorylisting.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("CoverArtUtils");

// Guards s_embeddedCoverReader, which one thread may replace while another copies it.
std::mutex s_readerMutex;
CoverArtUtils::EmbeddedCoverReader s_embeddedCoverReader;

// Ranks of a candidate's base name; lower is better.
enum class CoverRank {
    TrackBaseName = 0,
    AlbumName = 1,
    Cover = 2,
    Front = 3,
    Album = 4,
    Folder = 5,
    // Worse than every real rank, so it serves both as the starting value of the search and as the
    // mark of a name that matches nothing.
    None = 6,
};

// The fixed names, best first.
struct NamedRank {
    CoverRank rank;
    const char* name;
};
constexpr NamedRank kNamedRanks[] = {
        {CoverRank::Cover, "cover"},
        {CoverRank::Front, "front"},
        {CoverRank::Album, "album"},
        {CoverRank::Folder, "folder"},
};

bool equalsIgnoringCase(const QString& lhs, const QLatin1String& rhs) {
    return lhs.compare(rhs, Qt::CaseInsensitive) == 0;
}

bool equalsIgnoringCase(const QString& lhs, const QString& rhs) {
    return lhs.compare(rhs, Qt::CaseInsensitive) == 0;
}

// Whether the name ends in "." and one of the supported extensions, in
// any case; as the pattern of supportedCoverArtExtensionsRegex(), whose "$"
// also matches before a final line feed.
bool hasCoverArtExtension(QStringView name) {
    if (name.endsWith(QLatin1Char('\n'))) {
        name.chop(1);
    }
    // Only the text after the last dot counts: "a.b.JPG" gives "JPG" and matches, "cover." gives
    // an empty extension and does not.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return false;
    }
    static const QStringList kExtensions = CoverArtUtils::supportedCoverArtExtensions();
    const QStringView extension = name.mid(dot + 1);
    for (const QString& supported : kExtensions) {
        if (extension.compare(QStringView(supported), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

} // anonymous namespace

// Escaping keeps characters such as "+" literal: "jpg" and "c++" give "\.(jpg|c\+\+)$". An empty
// list gives "\.()$", which matches names that end in a dot.
QString fileExtensionsRegex(const QStringList& extensions) {
    QStringList escaped;
    escaped.reserve(extensions.size());
    for (const QString& extension : extensions) {
        escaped << QRegularExpression::escape(extension);
    }
    return QStringLiteral("\\.(%1)$").arg(escaped.join(QLatin1Char('|')));
}

// Replaces the previous reader; an empty function uninstalls it, after which extraction logs a
// warning and returns a null image.
void CoverArtUtils::setEmbeddedCoverReader(EmbeddedCoverReader reader) {
    std::unique_lock<std::mutex> lock(s_readerMutex);
    s_embeddedCoverReader = std::move(reader);
}

QString CoverArtUtils::defaultCoverLocation() {
    return QStringLiteral(":/images/library/cover_default.svg");
}

QStringList CoverArtUtils::supportedCoverArtExtensions() {
    return {QStringLiteral("jpg"),
            QStringLiteral("jpeg"),
            QStringLiteral("png"),
            QStringLiteral("gif"),
            QStringLiteral("bmp")};
}

QString CoverArtUtils::supportedCoverArtExtensionsRegex() {
    return fileExtensionsRegex(supportedCoverArtExtensions());
}

quint16 CoverArtUtils::calculateHash(const QImage& image) {
    if (image.isNull()) {
        return 0;
    }
    // The checksum covers the bytes in memory, so it depends on the pixel format as well as on the
    // picture; converting or scaling an image before hashing it would generally change the result.
    return qChecksum(reinterpret_cast<const char*>(image.constBits()),
            static_cast<uint>(image.sizeInBytes()));
}

QImage CoverArtUtils::extractEmbeddedCover(const QFileInfo& fileInfo) {
    return extractEmbeddedCoverWithToken(fileInfo, Sandbox::openSecurityToken(fileInfo, true));
}

QImage CoverArtUtils::extractEmbeddedCoverWithToken(const QFileInfo& fileInfo,
        const SecurityTokenPointer& pToken) {
    EmbeddedCoverReader reader;
    {
        std::unique_lock<std::mutex> lock(s_readerMutex);
        // Copied so that the reader runs without the lock: slow file reads on several threads
        // don't wait for each other here, and a replacement during the call leaves this copy
        // intact.
        reader = s_embeddedCoverReader;
    }
    if (!reader) {
        kLogger.warning() << "extractEmbeddedCoverWithToken: no reader of embedded covers installed for"
                          << fileInfo.absoluteFilePath();
        return QImage();
    }
    return reader(fileInfo, pToken);
}

QList<QFileInfo> CoverArtUtils::findPossibleCoversInFolder(const QString& folder) {
    return findPossibleCoversInFolder(folder, nullptr);
}

QList<QFileInfo> CoverArtUtils::findPossibleCoversInFolder(const QString& folder,
        QSet<QString>* pExistingPaths) {
    QList<QFileInfo> possibleCovers;
    // An empty folder is never listed, so *pExistingPaths stays as it was.
    if (folder.isEmpty()) {
        return possibleCovers;
    }
    // Files and links to files, by name first.
    for (const tarvo::DirectoryEntry& entry : tarvo::listDirectory(folder, pExistingPaths)) {
        const QString& path = entry.path;
        if (!entry.isDir && hasCoverArtExtension(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1))) {
            possibleCovers.append(QFileInfo(path));
        }
    }
    return possibleCovers;
}

// The result points into covers, so the list must outlive it and stay unchanged meanwhile. Track
// "Song" of album "Blue" with folder.jpg, cover.png and blue.jpg, in that order, goes from rank 5
// to 2 to 1 and ends at blue.jpg.
const QFileInfo* CoverArtUtils::bestCoverArtByNames(const QString& trackBaseName,
        const QString& albumName, const QList<QFileInfo>& covers) {
    if (covers.isEmpty()) {
        return nullptr;
    }
    if (covers.size() == 1) {
        return &covers.first();
    }
    const QFileInfo* pBestInfo = nullptr;
    CoverRank bestRank = CoverRank::None;
    // Strictly lower, so a tie keeps the earlier file. Tested before the names, it also spares
    // string comparisons that could not change the result.
    const auto beats = [&bestRank](CoverRank rank) {
        return static_cast<int>(rank) < static_cast<int>(bestRank);
    };
    for (const QFileInfo& file : covers) {
        // baseName() stops at the first dot, so "cover.front.jpg" counts as "cover".
        const QString coverBaseName = file.baseName();
        CoverRank rank = CoverRank::None;
        if (beats(CoverRank::TrackBaseName) && equalsIgnoringCase(coverBaseName, trackBaseName)) {
            rank = CoverRank::TrackBaseName;
        } else if (beats(CoverRank::AlbumName) && equalsIgnoringCase(coverBaseName, albumName)) {
            rank = CoverRank::AlbumName;
        } else {
            for (const NamedRank& named : kNamedRanks) {
                if (beats(named.rank) &&
                        equalsIgnoringCase(coverBaseName, QLatin1String(named.name))) {
                    rank = named.rank;
                    break;
                }
            }
        }
        if (rank == CoverRank::None) {
            continue;
        }
        bestRank = rank;
        pBestInfo = &file;
        // Nothing ranks below 0, so the remaining files can't win.
        if (rank == CoverRank::TrackBaseName) {
            break;
        }
    }
    return pBestInfo;
}

CoverInfoRelative CoverArtUtils::coverArtOfImageFile(const QFileInfo& file) {
    CoverInfoRelative coverInfoRelative;
    coverInfoRelative.source = CoverInfo::GUESSED;
    // Decoded here because the checksum needs the pixels. If that fails, the result keeps type
    // NONE, hash 0 and an empty location but is still GUESSED.
    const QImage image(file.filePath());
    if (!image.isNull()) {
        coverInfoRelative.type = CoverInfo::FILE;
        coverInfoRelative.hash = calculateHash(image);
        // Just the file name: loadCover() joins it to the track's folder, so the description fits
        // only an image that lies there.
        coverInfoRelative.coverLocation = file.fileName();
    }
    return coverInfoRelative;
}

CoverInfoRelative CoverArtUtils::selectCoverArtForTrackByNames(
        const QString& trackBaseName,
        const QString& albumName,
        const QList<QFileInfo>& covers) {
    const QFileInfo* pBestInfo = bestCoverArtByNames(trackBaseName, albumName, covers);
    if (!pBestInfo) {
        CoverInfoRelative coverInfoRelative;
        coverInfoRelative.source = CoverInfo::GUESSED;
        return coverInfoRelative;
    }
    return coverArtOfImageFile(*pBestInfo);
}

CoverInfo CoverArtUtils::selectCoverArtForTrack(const Track& track,
        const QList<QFileInfo>& covers) {
    // The track's base name is cut at its first dot like those of the candidates, so
    // "song.live.mp3" is looked up as "song".
    const CoverInfoRelative relative = selectCoverArtForTrackByNames(
            track.getFileInfo().baseName(), track.getAlbum(), covers);
    return CoverInfo(relative, track.getLocation());
}

CoverInfo CoverArtUtils::guessCoverInfo(const Track& track) {
    CoverInfo coverInfo;
    coverInfo.trackLocation = track.getLocation();
    coverInfo.source = CoverInfo::GUESSED;

    const QFileInfo fileInfo = track.getFileInfo();
    const QImage image = extractEmbeddedCoverWithToken(fileInfo, track.getSecurityToken());
    if (!image.isNull()) {
        coverInfo.type = CoverInfo::METADATA;
        coverInfo.coverLocation = QString();
        coverInfo.hash = calculateHash(image);
        if (kLogger.debugEnabled()) {
            kLogger.debug() << "CoverArtUtils::guessCover found metadata art" << coverInfo;
        }
        return coverInfo;
    }

    const QList<QFileInfo> possibleCovers = findPossibleCoversInFolder(fileInfo.absolutePath());
    // Replaces the whole description, including the fields set above; selectCoverArtForTrack()
    // fills in the track location and GUESSED again.
    coverInfo = selectCoverArtForTrack(track, possibleCovers);
    if (!kLogger.debugEnabled()) {
        return coverInfo;
    }
    if (coverInfo.type == CoverInfo::FILE) {
        kLogger.debug() << "CoverArtUtils::guessCover found file art" << coverInfo;
    } else {
        kLogger.debug() << "CoverArtUtils::guessCover didn't find art" << coverInfo;
    }
    return coverInfo;
}

QImage CoverArtUtils::loadCover(const CoverInfo& info) {
    switch (info.type) {
    case CoverInfo::NONE:
        return QImage();
    case CoverInfo::METADATA:
        if (info.trackLocation.isEmpty()) {
            if (kLogger.debugEnabled()) {
                kLogger.debug() << "loadCover: METADATA cover with empty trackLocation.";
            }
            return QImage();
        }
        return extractEmbeddedCover(QFileInfo(info.trackLocation));
    case CoverInfo::FILE: {
        if (info.trackLocation.isEmpty()) {
            if (kLogger.debugEnabled()) {
                kLogger.debug() << "loadCover: FILE cover with empty trackLocation."
                                << "Relative paths will not work.";
            }
            // Held in a variable so that it lives until the image has been read; a temporary would
            // be gone before the next statement.
            const SecurityTokenPointer pToken =
                    Sandbox::openSecurityToken(QFileInfo(info.coverLocation), true);
            return readBoundedImage(info.coverLocation);
        }
        // Relative to the track's folder; an absolute location stays.
        const QFileInfo coverFile(QFileInfo(info.trackLocation).dir(), info.coverLocation);
        // For track "/m/a/song.mp3" and location "cover.jpg" this checks "/m/a/cover.jpg".
        if (!coverFile.exists()) {
            if (kLogger.debugEnabled()) {
                kLogger.debug() << "loadCover: FILE cover does not exist:"
                                << info.coverLocation << info.trackLocation;
            }
            return QImage();
        }
        const SecurityTokenPointer pToken = Sandbox::openSecurityToken(coverFile, true);
        return readBoundedImage(coverFile.filePath());
    }
    }
    // Reached only with a value outside the enumeration, as every enumerator returns above.
    kLogger.warning() << "loadCover: unhandled type" << info.type;
    return QImage();
}
