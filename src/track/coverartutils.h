#pragma once

#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

#include "track/coverinfo.h"
#include "util/sandbox.h"

class Track;

// The pattern "\.(ext1|ext2|...)$" of file names with one of the
// extensions (without dot), each escaped for regular expressions.
QString fileExtensionsRegex(const QStringList& extensions);

// Finding, choosing and loading a track's cover art. Stateless apart from
// the embedded-cover reader; every function may run on any thread.
class CoverArtUtils final {
  public:
    CoverArtUtils() = delete;

    // Reads the cover stored in a file's tags without putting the track
    // into the track cache. The sound sources live above this library, so
    // they install it when they register their providers.
    typedef std::function<QImage(const QFileInfo&, const SecurityTokenPointer&)>
            EmbeddedCoverReader;
    static void setEmbeddedCoverReader(EmbeddedCoverReader reader);

    // Drawn when a track has no cover.
    static QString defaultCoverLocation();
    // "jpg", "jpeg", "png", "gif", "bmp".
    static QStringList supportedCoverArtExtensions();
    // Match it case-insensitively.
    static QString supportedCoverArtExtensionsRegex();

    // The CRC-16 (ISO 3309) of the image's pixel buffer as stored; 0 for a
    // null image.
    static quint16 calculateHash(const QImage& image);

    // The embedded cover of an audio file, or a null image.
    static QImage extractEmbeddedCover(const QFileInfo& fileInfo);
    static QImage extractEmbeddedCoverWithToken(const QFileInfo& fileInfo,
            const SecurityTokenPointer& pToken);

    // The image files directly in the folder, in the order listed.
    static QList<QFileInfo> findPossibleCoversInFolder(const QString& folder);
    // The same from one listing that also puts into *pExistingPaths the
    // paths in the folder it showed to exist (see tarvo::listDirectory).
    static QList<QFileInfo> findPossibleCoversInFolder(const QString& folder,
            QSet<QString>* pExistingPaths);

    // The best candidate by name: the track's base name, then the album,
    // "cover", "front", "album", "folder"; a single candidate whatever its
    // name. GUESSED and NONE when there is no choice or it does not load.
    static CoverInfoRelative selectCoverArtForTrackByNames(
            const QString& trackBaseName,
            const QString& albumName,
            const QList<QFileInfo>& covers);
    // The two steps of selectCoverArtForTrackByNames: the candidate it
    // chooses by name (one of covers, null for none), and that image's
    // description (NONE when it does not load).
    static const QFileInfo* bestCoverArtByNames(const QString& trackBaseName,
            const QString& albumName,
            const QList<QFileInfo>& covers);
    static CoverInfoRelative coverArtOfImageFile(const QFileInfo& file);
    static CoverInfo selectCoverArtForTrack(const Track& track,
            const QList<QFileInfo>& covers);

    // The embedded cover first, then an image file of the track's folder.
    static CoverInfo guessCoverInfo(const Track& track);

    // The image a description points to, or a null image.
    static QImage loadCover(const CoverInfo& info);
};
