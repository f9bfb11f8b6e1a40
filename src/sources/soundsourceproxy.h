#pragma once

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QRegExp>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "sources/soundsourceproviderregistry.h"
#include "track/coverinforelative.h"
#include "track/track.h"
#include "track/trackmetadata.h"
#include "track/trackpointer.h"
#include "util/sandboxsecuritytoken.h"

// What SoundSourceProxy::updateTrackFromSource reads from a file into a
// new track (one without metadata or cover), read ahead on any thread as
// plain data and applied to the track later.
struct PreparedTrackImport {
    // The file as it was read; it keeps what it found out about the file
    // then (its size among it).
    QFileInfo fileInfo;
    // Empty when the file did not exist.
    QString canonicalLocation;
    // Empty when no provider made a sound source for the file.
    QString type;
    tarvo::TrackMetadata trackMetadata;
    tarvo::MetadataSource::ImportResult importResult =
            tarvo::MetadataSource::ImportResult::Unavailable;
    // Null when the file and the metadata do not agree; the file's
    // last-modified time when artist or title came from its name.
    QDateTime metadataSynchronizedAt;
    CoverInfoRelative coverInfo;
};

// The one door through which the system opens audio files. At start it
// registers the built-in providers and the plug-in libraries; for one file
// (a track or a URL) it tries the providers of the file's extension in
// priority order, first strictly, then permissively, and hands out the
// opened audio source wrapped so that it keeps the track alive. It also
// imports a file's tags and embedded cover into a track and exports the
// track's metadata back.
//
// Registration runs once on the main thread before any file is opened;
// afterwards the static state is only read, from any thread. A proxy
// belongs to the thread that made it and lives for one task.
class SoundSourceProxy final {
  public:
    enum class ImportTrackMetadataMode {
        // Only into a track whose metadata are not yet synchronized.
        Once = 0,
        // Even then (re-import of the file tags).
        Again = 1,
    };

    static void registerSoundSourceProviders();

    // The command-line plug-in folder, then <application folder>/plugins/
    // soundsource when it exists; no other folder is ever searched.
    static QList<QDir> getSoundSourcePluginPaths();

    // Ascending.
    static QStringList getSupportedFileExtensions();
    // "*.<extension>" for file dialogs.
    static QStringList getSupportedFileNamePatterns();
    // What isFileNameSupported matches (a match anywhere in the name); empty
    // before the providers are registered.
    static QRegExp getSupportedFileNamesRegex();
    // The name ends in "." and a registered extension, ignoring case.
    static bool isFileNameSupported(const QString& fileName);
    static bool isFileSupported(const QFileInfo& fileInfo);
    // The name ends in the extension of an audio format that no registered
    // provider decodes (AAC in MP4, WMA, APE, ...), ignoring case.
    static bool isFileNameOfUndecodedAudio(const QString& fileName);
    // The decoded extensions for the user: "aif, aiff, ..., wav".
    static QString supportedFileExtensionsText();
    // Why no sound source reads the file, for the user ("files of type
    // 'm4a' are not decoded ..."); empty when its type is decoded.
    static QString unreadableFileReason(const QFileInfo& fileInfo);

    static QList<tarvo::SoundSourceProviderRegistration> findProviderRegistrationsForUrl(
            const QUrl& url);
    // Empty for a null track or one without canonical location.
    static QUrl getCanonicalUrlForTrack(const TrackPointer& pTrack);

    // Both hold the global track cache lock while they read the file.
    static TrackPointer importUncachedTrack(
            const QFileInfo& fileInfo, const SecurityTokenPointer& pSecurityToken);
    static QImage importUncachedCoverImage(
            const QFileInfo& fileInfo, const SecurityTokenPointer& pSecurityToken);

    static Track::ExportTrackMetadataResult exportTrackMetadata(Track* pTrack);

    // Reads what updateTrackFromSource reads into a new track of the file,
    // without any track and without the cache lock: the metadata export
    // replaces a file whole, so the read sees one version of it.
    static PreparedTrackImport prepareTrackImport(const QString& location);
    // The same for a file info of the location: what it has found out
    // about the file already is not asked again, and what it finds out
    // now (canonical location, size) it keeps for the track made from
    // it. The import is applied only to a track whose canonical location
    // is the same.
    static PreparedTrackImport prepareTrackImport(const QFileInfo& fileInfo);
    // Stores a prepared import into the track as updateTrackFromSource
    // would have read it. False, changing nothing, when the track is not
    // new (it has metadata or a cover already) or its file now has another
    // canonical location: the caller then reads the file itself.
    static bool applyPreparedTrackImport(
            const TrackPointer& pTrack, const PreparedTrackImport& prepared);

    explicit SoundSourceProxy(TrackPointer pTrack);
    explicit SoundSourceProxy(const QUrl& url);
    // Closes nothing: a handed-out audio source stays open and readable.
    ~SoundSourceProxy() = default;

    SoundSourceProxy(const SoundSourceProxy&) = delete;
    SoundSourceProxy& operator=(const SoundSourceProxy&) = delete;

    const TrackPointer& getTrack() const {
        return m_pTrack;
    }
    const QUrl& getUrl() const {
        return m_url;
    }

    // Null when every provider has been used up.
    tarvo::SoundSourceProviderPointer getSoundSourceProvider() const;

    // Needs a proxy made from a track.
    void updateTrackFromSource(
            ImportTrackMetadataMode importTrackMetadataMode = ImportTrackMetadataMode::Once);

    // Unavailable without a sound source.
    tarvo::MetadataSource::ImportResult importTrackMetadata(
            tarvo::TrackMetadata* pTrackMetadata) const;
    // Null without a sound source or without an embedded cover.
    QImage importCoverImage() const;

    // Null when no provider opens the file. A second call returns the
    // source already open.
    tarvo::AudioSourcePointer openAudioSource(
            const tarvo::AudioSource::OpenParams& params = tarvo::AudioSource::OpenParams());
    void closeAudioSource();

  private:
    void initSoundSource();
    void nextSoundSourceProvider();

    TrackPointer m_pTrack;
    QUrl m_url;
    QList<tarvo::SoundSourceProviderRegistration> m_soundSourceProviderRegistrations;
    int m_soundSourceProviderRegistrationIndex = 0;
    tarvo::SoundSourcePointer m_pSoundSource;
    tarvo::AudioSourcePointer m_pAudioSource;
};
