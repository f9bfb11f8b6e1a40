/*
 * Turns a file or track into a decoder, an audio stream, tags and cover art by trying the
 * registered providers in the registry's order. registerSoundSourceProviders() has to run first,
 * since it fills the function-local statics that the lookups read. A proxy finds the registrations
 * for its URL once, and from then on its registration index, sound source and audio source move
 * together: going to the next provider closes and drops both sources. Tags reach a track either
 * directly through updateTrackFromSource(), or in two steps, where prepareTrackImport() reads the
 * file without a track and applyPreparedTrackImport() stores the result in a track that is still
 * blank.
 */
#include "sources/soundsourceproxy.h"

#include <QCoreApplication>
#include <QRegExp>

#include "sources/audiosourcetrackproxy.h"
#include "sources/soundsourceoggvorbis.h"
#include "sources/soundsourcepluginlibrary.h"
#include "sources/soundsourceproviderflac.h"
#include "sources/soundsourceprovidermp3.h"
#include "sources/soundsourceprovideroggvorbis.h"
#include "sources/soundsourceprovideropus.h"
#include "sources/soundsourceprovidersndfile.h"
#include "track/coverartutils.h"
#include "track/globaltrackcache.h"
#include "track/trackmetadata.h"
#include "track/trackref.h"
#include "util/cmdlineargs.h"
#include "util/fileextension.h"
#include "util/assert.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("SoundSourceProxy");

// Filled once by registerSoundSourceProviders(), read-only afterwards.
tarvo::SoundSourceProviderRegistry& providerRegistry() {
    // Constructed on the first call, so it does not depend on the order in which other translation
    // units initialize their globals.
    static tarvo::SoundSourceProviderRegistry s_registry;
    return s_registry;
}

QStringList& supportedFileNamePatterns() {
    static QStringList s_patterns;
    return s_patterns;
}

// Matches names without regard to case. It stays empty until registration has run, and
// isFileNameSupported() takes an empty pattern as "nothing is supported".
QRegExp& supportedFileNamesRegex() {
    static QRegExp s_regex;
    return s_regex;
}

// The registered extensions, lowered, when each is made of letters, digits
// and "_" only: a name then matches the pattern exactly when it ends in "."
// and one of them, compared as the pattern compares without case. Empty
// otherwise.
QStringList& supportedFileNameLiterals() {
    static QStringList s_literals;
    return s_literals;
}

// All or nothing: {"FLAC", "mp3"} gives {"flac", "mp3"}, but {"mp3", "c++"} gives an empty list
// because of the "+". A partial list would make isFileNameSupported() deny the extensions left
// out, since it does not consult the regular expression once there are literals.
QStringList lowerLiteralExtensions(const QStringList& extensions) {
    QStringList literals;
    for (const QString& extension : extensions) {
        if (extension.isEmpty()) {
            return QStringList();
        }
        for (const QChar c : extension) {
            if (!c.isLetterOrNumber() && c != QLatin1Char('_')) {
                return QStringList();
            }
        }
        literals.append(extension.toLower());
    }
    return literals;
}

QString openModeText(tarvo::AudioSource::OpenMode openMode) {
    switch (openMode) {
    case tarvo::AudioSource::OpenMode::Strict:
        return QStringLiteral("Strict");
    case tarvo::AudioSource::OpenMode::Permissive:
        return QStringLiteral("Permissive");
    }
    return QStringLiteral("Unknown");
}

// A file that the Vorbis decoder refused as damaged Vorbis goes to no
// other decoder: libsndfile's own Vorbis path crashes on some of them, and
// a file of another kind is refused as such, not as damaged.
bool isRefusedAsDamagedVorbis(const tarvo::SoundSourcePointer& pSoundSource,
        tarvo::AudioSource::OpenResult openResult) {
    // The cast gives null for a source of any other class, so a failure of another decoder does
    // not count. openAudioSource() gets here with Failed in strict mode only, because a permissive
    // Failed has already returned.
    return openResult == tarvo::AudioSource::OpenResult::Failed &&
            pSoundSource.dynamicCast<tarvo::SoundSourceOggVorbis>();
}

// Artist and title from a file name "<artist> - <title>.<extension>",
// "_" read as a blank; fills only what is empty. True when it stored
// anything.
bool parseArtistAndTitleFromFileName(
        tarvo::TrackInfo* pTrackInfo, const QString& fileName) {
    // "Some_Band - First_Song.mp3" gives artist "Some Band" and title "First Song". The split
    // needs exactly one hyphen: "A-B - C.mp3" has two, so no artist is taken and the title becomes
    // "A-B - C".
    bool modified = false;
    QString baseName = fileName;
    baseName.replace(QLatin1Char('_'), QLatin1Char(' '));
    QString titleCandidate;
    if (baseName.count(QLatin1Char('-')) == 1) {
        if (pTrackInfo->getArtist().isEmpty()) {
            const QString artist = baseName.section(QLatin1Char('-'), 0, 0).trimmed();
            if (!artist.isEmpty()) {
                pTrackInfo->setArtist(artist);
                modified = true;
            }
        }
        // Taken from behind the hyphen even when the artist was already known, so that the artist
        // part of the name does not end up in the title.
        titleCandidate = baseName.section(QLatin1Char('-'), 1, 1).trimmed();
    } else {
        titleCandidate = baseName.trimmed();
    }
    if (pTrackInfo->getTitle().isEmpty()) {
        // Cuts at the last dot only, so "Song v1.2.mp3" becomes "Song v1.2". A name without a dot
        // stores no title, though an artist may have been stored above.
        const int lastDot = titleCandidate.lastIndexOf(QLatin1Char('.'));
        if (lastDot >= 0) {
            const QString title = titleCandidate.left(lastDot).trimmed();
            if (!title.isEmpty()) {
                pTrackInfo->setTitle(title);
                modified = true;
            }
        }
    }
    return modified;
}

// Completes artist and title from the file name where the tags left them
// empty. True when the metadata then agree with the file as of its last
// change: the time stamp becomes the file's last-modified time.
bool completeArtistAndTitleFromFileName(tarvo::TrackMetadata* pTrackMetadata,
        const QDateTime& metadataSynchronizedAt, const QString& fileName, const QUrl& url) {
    // One missing field is enough to go on. The parser checks each field again, so the one that
    // came from the tags is kept.
    if (!pTrackMetadata->getTrackInfo().getArtist().isEmpty() &&
            !pTrackMetadata->getTrackInfo().getTitle().isEmpty()) {
        return false;
    }
    if (kLogger.infoEnabled()) {
        kLogger.info() << "Adding missing artist/title from file name" << url.toString();
    }
    // The parser has to stay on the left: it fills in the fields as a side effect, and with the
    // operands swapped an invalid time stamp would skip it. With an invalid stamp the fields are
    // still filled, but the result is false and the caller keeps the stamp it has.
    return parseArtistAndTitleFromFileName(&pTrackMetadata->refTrackInfo(), fileName) &&
            metadataSynchronizedAt.isValid();
}

// A null image gives a default-constructed cover info. Storing that in a track clears a cover
// recorded earlier, which is how an embedded image that has since gone from the file disappears
// from the track.
CoverInfoRelative coverInfoFromEmbeddedImage(const QImage& coverImage, const QUrl& url) {
    CoverInfoRelative coverInfo;
    if (!coverImage.isNull()) {
        coverInfo.source = CoverInfoRelative::GUESSED;
        coverInfo.type = CoverInfoRelative::METADATA;
        coverInfo.hash = CoverArtUtils::calculateHash(coverImage);
        if (kLogger.debugEnabled()) {
            kLogger.debug() << "Embedded cover art found in file" << url.toString();
        }
    } else if (kLogger.debugEnabled()) {
        kLogger.debug() << "No embedded cover art found in file" << url.toString();
    }
    return coverInfo;
}

} // namespace

// static
void SoundSourceProxy::registerSoundSourceProviders() {
    tarvo::SoundSourceProviderRegistry& registry = providerRegistry();
    // Built-in providers. libsndfile comes first with its lower priority,
    // so every dedicated decoder is tried before it.
    registry.registerProvider(tarvo::SoundSourceProviderPointer(
            new tarvo::SoundSourceProviderSndFile()));
    registry.registerProvider(tarvo::SoundSourceProviderPointer(
            new tarvo::SoundSourceProviderFLAC()));
    registry.registerProvider(tarvo::SoundSourceProviderPointer(
            new tarvo::SoundSourceProviderOggVorbis()));
    registry.registerProvider(tarvo::SoundSourceProviderPointer(
            new tarvo::SoundSourceProviderOpus()));
    registry.registerProvider(tarvo::SoundSourceProviderPointer(
            new tarvo::SoundSourceProviderMp3()));

    for (const QDir& pluginDir : getSoundSourcePluginPaths()) {
        kLogger.info() << "Loading SoundSource plugins" << pluginDir.path();
        // Sorted by name without regard to case, so the load order does not depend on the file
        // system. The order matters: the registry puts the latest registration first among equal
        // priorities, so of "a" and "b" with the same priority for an extension, "b" is tried
        // before "a", and both before a built-in provider of that priority.
        const QStringList fileNames =
                pluginDir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
        for (const QString& fileName : fileNames) {
            const QString libFilePath = pluginDir.filePath(fileName);
            const tarvo::SoundSourcePluginLibraryPointer pPluginLibrary =
                    tarvo::SoundSourcePluginLibrary::load(libFilePath);
            // A library that does not load is logged and passed over; the remaining files and
            // directories are still tried.
            if (pPluginLibrary) {
                registry.registerPluginLibrary(pPluginLibrary);
            } else {
                kLogger.warning() << "Failed to load SoundSource plugin" << libFilePath;
            }
        }
    }

    // Read only after the plugins are registered, because the patterns, the regular expression and
    // the literals below are all derived from this list. An extension registered later would be
    // found by URL, but file name checks would not know it.
    const QStringList supportedFileExtensions = registry.getRegisteredFileExtensions();
    if (tarvo::Logger::infoEnabled()) {
        for (const QString& fileExtension : supportedFileExtensions) {
            kLogger.info() << "SoundSource providers for file extension" << fileExtension;
            const QList<tarvo::SoundSourceProviderRegistration> registrations =
                    registry.getRegistrationsForFileExtension(fileExtension);
            for (const tarvo::SoundSourceProviderRegistration& registration : registrations) {
                if (registration.getPluginLibrary()) {
                    kLogger.info() << " " << registration.getProviderPriority() << ":"
                                   << registration.getProvider()->getName() << "@"
                                   << registration.getPluginLibrary()->getFileName();
                } else {
                    kLogger.info() << " " << registration.getProviderPriority() << ":"
                                   << registration.getProvider()->getName();
                }
            }
        }
    }

    QStringList& patterns = supportedFileNamePatterns();
    patterns.clear();
    for (const QString& fileExtension : supportedFileExtensions) {
        patterns.append(QStringLiteral("*.%1").arg(fileExtension));
    }
    QRegExp regex(fileExtensionsRegex(supportedFileExtensions), Qt::CaseInsensitive);
    supportedFileNamesRegex().swap(regex);
    supportedFileNameLiterals() = lowerLiteralExtensions(supportedFileExtensions);

    // From here on the cover art code can call back into this class for embedded images. The
    // function is a static member, so no proxy has to be kept alive for it.
    CoverArtUtils::setEmbeddedCoverReader(&SoundSourceProxy::importUncachedCoverImage);
}

// static
QList<QDir> SoundSourceProxy::getSoundSourcePluginPaths() {
    QList<QDir> pluginPaths;
    // Adds to the application's own plugin directory and does not replace it. Being first in the
    // list, its plugins are registered first, so at equal priority those of the application
    // directory are tried before them.
    const QString& pluginPath = CommandLineArgs::instance().getPluginPath();
    if (!pluginPath.isEmpty()) {
        kLogger.info() << "Adding plugin path from commandline arg:" << pluginPath;
        pluginPaths.append(QDir(pluginPath));
    }
    QDir pluginDir(QCoreApplication::applicationDirPath());
    // cd() returns false and leaves the directory unchanged when the target does not exist, and
    // the second step is then skipped. The path is therefore appended only if
    // "plugins/soundsource" exists next to the executable.
    if (pluginDir.cd(QStringLiteral("plugins")) && pluginDir.cd(QStringLiteral("soundsource"))) {
        pluginPaths.append(pluginDir);
    }
    return pluginPaths;
}

// static
QStringList SoundSourceProxy::getSupportedFileExtensions() {
    return providerRegistry().getRegisteredFileExtensions();
}

// static
bool SoundSourceProxy::isFileNameOfUndecodedAudio(const QString& fileName) {
    // Audio formats a music folder commonly holds besides the decoded ones.
    static const QStringList kAudioExtensions = {QStringLiteral("aac"),
            QStringLiteral("ac3"),
            QStringLiteral("alac"),
            QStringLiteral("ape"),
            QStringLiteral("dff"),
            QStringLiteral("dsf"),
            QStringLiteral("m4a"),
            QStringLiteral("m4b"),
            QStringLiteral("m4p"),
            QStringLiteral("mka"),
            QStringLiteral("mp2"),
            QStringLiteral("mp4"),
            QStringLiteral("mpc"),
            QStringLiteral("oga"),
            QStringLiteral("spx"),
            QStringLiteral("tta"),
            QStringLiteral("wma"),
            QStringLiteral("wv")};
    // Asked first because a plugin may register one of the extensions listed above. If a provider
    // for "m4a" is present, an "m4a" file counts as decoded and the answer is false.
    if (isFileNameSupported(fileName)) {
        return false;
    }
    for (const QString& extension : kAudioExtensions) {
        if (tarvo::hasLowerFileExtension(fileName, extension)) {
            return true;
        }
    }
    return false;
}

// static
QString SoundSourceProxy::supportedFileExtensionsText() {
    return getSupportedFileExtensions().join(QStringLiteral(", "));
}

// static
QString SoundSourceProxy::unreadableFileReason(const QFileInfo& fileInfo) {
    // The checks go from the most basic obstacle to the most specific, and the first that applies
    // gives the text. A directory is answered here too, since isFile() is false for it. An empty
    // result means that no obstacle was found from the outside; the file is not opened, so
    // decoding it may still fail.
    if (!fileInfo.isFile()) {
        return QCoreApplication::translate("SoundSourceProxy", "it could not be found.");
    }
    if (!fileInfo.isReadable()) {
        return QCoreApplication::translate("SoundSourceProxy", "it cannot be read.");
    }
    if (!isFileSupported(fileInfo)) {
        // The two-argument arg() replaces both markers in one pass. With two chained calls, a file
        // suffix that itself contains "%2" would be filled with the list of types.
        return QCoreApplication::translate("SoundSourceProxy",
                "files of type '%1' are not decoded (the decoded types are %2).")
                .arg(fileInfo.suffix().toLower(), supportedFileExtensionsText());
    }
    return QString();
}

// static
QStringList SoundSourceProxy::getSupportedFileNamePatterns() {
    return supportedFileNamePatterns();
}

// static
QRegExp SoundSourceProxy::getSupportedFileNamesRegex() {
    // Returned by value, so the caller matches on its own object and leaves the shared one's match
    // state alone.
    return supportedFileNamesRegex();
}

// static
bool SoundSourceProxy::isFileNameSupported(const QString& fileName) {
    const QStringList& literals = supportedFileNameLiterals();
    // Plain suffix comparison whenever every registered extension allows it, which also spares the
    // copy of the regular expression made below.
    if (!literals.isEmpty()) {
        for (const QString& extension : literals) {
            if (tarvo::hasLowerFileExtension(fileName, extension)) {
                return true;
            }
        }
        return false;
    }
    const QRegExp& regex = supportedFileNamesRegex();
    // An empty pattern would match any name at position 0, so before registration every file would
    // seem supported.
    if (regex.isEmpty()) {
        return false;
    }
    // A QRegExp keeps the state of its last match: match on a copy, so that
    // any thread may ask.
    QRegExp matcher(regex);
    return matcher.indexIn(fileName) >= 0;
}

// static
bool SoundSourceProxy::isFileSupported(const QFileInfo& fileInfo) {
    return isFileNameSupported(fileInfo.fileName());
}

// static
QList<tarvo::SoundSourceProviderRegistration>
SoundSourceProxy::findProviderRegistrationsForUrl(const QUrl& url) {
    // The ordinary result for a null track or one without a canonical location, hence no warning.
    // With no registrations the proxy gets no sound source, and its import and open methods return
    // without a result.
    if (url.isEmpty()) {
        return QList<tarvo::SoundSourceProviderRegistration>();
    }
    // The registry compares extensions case-sensitively, unlike isFileNameSupported(), so the
    // lookup relies on getting the type in the same case in which the providers registered it.
    const QString fileExtension = tarvo::SoundSource::getTypeFromUrl(url);
    if (fileExtension.isEmpty()) {
        kLogger.warning() << "Unknown file type:" << url.toString();
        return QList<tarvo::SoundSourceProviderRegistration>();
    }
    const QList<tarvo::SoundSourceProviderRegistration> registrations =
            providerRegistry().getRegistrationsForFileExtension(fileExtension);
    if (registrations.isEmpty()) {
        kLogger.warning() << "Unsupported file type:" << url.toString();
    }
    return registrations;
}

// static
QUrl SoundSourceProxy::getCanonicalUrlForTrack(const TrackPointer& pTrack) {
    if (!pTrack) {
        return QUrl();
    }
    const QString canonicalLocation = pTrack->getCanonicalLocation();
    if (canonicalLocation.isEmpty()) {
        return QUrl();
    }
    return QUrl::fromLocalFile(canonicalLocation);
}

// static
TrackPointer SoundSourceProxy::importUncachedTrack(
        const QFileInfo& fileInfo, const SecurityTokenPointer& pSecurityToken) {
    TrackPointer pTrack = Track::createUncached(fileInfo, pSecurityToken);
    GlobalTrackCacheLocker locker;
    // Locals are destroyed in reverse order, so the proxy, with its reference to the track and its
    // sound source, is gone before the locker is.
    SoundSourceProxy proxy(pTrack);
    proxy.updateTrackFromSource(ImportTrackMetadataMode::Once);
    return pTrack;
}

// static
QImage SoundSourceProxy::importUncachedCoverImage(
        const QFileInfo& fileInfo, const SecurityTokenPointer& pSecurityToken) {
    TrackPointer pTrack = Track::createUncached(fileInfo, pSecurityToken);
    GlobalTrackCacheLocker locker;
    SoundSourceProxy proxy(pTrack);
    // No track data is written here: the temporary track only supplies the canonical location from
    // which the proxy picks its decoder.
    return proxy.importCoverImage();
}

// static
Track::ExportTrackMetadataResult SoundSourceProxy::exportTrackMetadata(Track* pTrack) {
    VERIFY_OR_DEBUG_ASSERT(pTrack) {
        return Track::ExportTrackMetadataResult::Skipped;
    }
    tarvo::MetadataSourcePointer pMetadataSource;
    {
        // The proxy is made from the URL and not from the track, so it holds no reference to the
        // track. It ends with this block, while the shared pointer copied out of it keeps the
        // sound source alive for the export. The source comes from the first provider that could
        // create one and is not opened for audio.
        const QString canonicalLocation = pTrack->getCanonicalLocation();
        if (!canonicalLocation.isEmpty()) {
            SoundSourceProxy proxy(QUrl::fromLocalFile(canonicalLocation));
            pMetadataSource = proxy.m_pSoundSource;
        }
    }
    if (pMetadataSource) {
        return pTrack->exportMetadata(pMetadataSource);
    }
    kLogger.warning() << "Unable to export track metadata into file" << pTrack->getLocation();
    return Track::ExportTrackMetadataResult::Skipped;
}

// Each initializer uses the member before it: the URL is derived from m_pTrack after the move, and
// the registrations from m_url. Members are initialized in the order of their declaration in the
// class, so these three have to stay declared in this order.
SoundSourceProxy::SoundSourceProxy(TrackPointer pTrack)
        : m_pTrack(std::move(pTrack)),
          m_url(getCanonicalUrlForTrack(m_pTrack)),
          m_soundSourceProviderRegistrations(findProviderRegistrationsForUrl(m_url)) {
    initSoundSource();
}

// Leaves m_pTrack null. Such a proxy can open audio and read tags, but updateTrackFromSource() has
// no track to work on.
SoundSourceProxy::SoundSourceProxy(const QUrl& url)
        : m_url(url),
          m_soundSourceProviderRegistrations(findProviderRegistrationsForUrl(m_url)) {
    initSoundSource();
}

tarvo::SoundSourceProviderPointer SoundSourceProxy::getSoundSourceProvider() const {
    // An index equal to the size means that every provider was used up. The null pointer returned
    // then is what ends the loops in initSoundSource() and openAudioSource().
    if (m_soundSourceProviderRegistrationIndex < m_soundSourceProviderRegistrations.size()) {
        return m_soundSourceProviderRegistrations[m_soundSourceProviderRegistrationIndex]
                .getProvider();
    }
    return tarvo::SoundSourceProviderPointer();
}

void SoundSourceProxy::nextSoundSourceProvider() {
    if (m_soundSourceProviderRegistrationIndex < m_soundSourceProviderRegistrations.size()) {
        ++m_soundSourceProviderRegistrationIndex;
        // Has to come before the reset, because closing the audio source goes through
        // m_pSoundSource.
        closeAudioSource();
        m_pSoundSource.reset();
    }
}

// Afterwards either m_pSoundSource is set and the index names the provider that made it, or the
// source is null and the index is at the end of the list. An existing source is left as it is.
// Creating a source does not open the file for decoding, so success here does not yet mean that
// the file can be decoded.
void SoundSourceProxy::initSoundSource() {
    while (!m_pSoundSource) {
        const tarvo::SoundSourceProviderPointer pProvider = getSoundSourceProvider();
        if (!pProvider) {
            if (!m_url.isEmpty()) {
                kLogger.warning() << "No SoundSourceProvider for file" << m_url.toString();
            }
            return;
        }
        m_pSoundSource = pProvider->newSoundSource(m_url);
        if (!m_pSoundSource) {
            kLogger.warning() << "SoundSourceProvider" << pProvider->getName()
                              << "failed to create a SoundSource for file" << m_url.toString();
            nextSoundSourceProvider();
            continue;
        }
        if (tarvo::Logger::debugEnabled()) {
            kLogger.debug() << "SoundSourceProvider" << pProvider->getName()
                            << "created a SoundSource for file" << m_url.toString()
                            << "of type" << m_pSoundSource->getType();
        }
    }
}

tarvo::AudioSourcePointer SoundSourceProxy::openAudioSource(
        const tarvo::AudioSource::OpenParams& params) {
    // While the audio source is open, further calls share it and their params are ignored. Other
    // params take effect only after closeAudioSource().
    if (m_pAudioSource) {
        return m_pAudioSource;
    }
    auto openMode = tarvo::AudioSource::OpenMode::Strict;
    while (m_pSoundSource) {
        // The provider is non-null here: a sound source exists only while the index points at the
        // provider that created it.
        const QString providerName = getSoundSourceProvider()->getName();
        if (tarvo::Logger::debugEnabled()) {
            kLogger.debug() << "Opening file" << m_url.toString() << "with provider"
                            << providerName << "using mode" << openModeText(openMode);
        }
        const tarvo::AudioSource::OpenResult openResult = m_pSoundSource->open(openMode, params);
        // A Failed result ends the search in permissive mode but not in strict mode. If providers
        // A and B both fail, the attempts are A strict, B strict, A permissive, and then null is
        // returned without a permissive try of B. Results other than Succeeded and Failed move on
        // to the next provider in either mode.
        if (openResult == tarvo::AudioSource::OpenResult::Succeeded ||
                (openResult == tarvo::AudioSource::OpenResult::Failed &&
                        openMode == tarvo::AudioSource::OpenMode::Permissive)) {
            if (openResult != tarvo::AudioSource::OpenResult::Succeeded ||
                    !m_pSoundSource->verifyReadable()) {
                kLogger.warning() << "Failed to open file" << m_url.toString()
                                  << "with provider" << providerName;
                // Closed by hand, since m_pAudioSource is not set yet and closeAudioSource() would
                // do nothing. The sound source and the index stay, so a later call starts again
                // with this provider in strict mode.
                if (openResult == tarvo::AudioSource::OpenResult::Succeeded) {
                    m_pSoundSource->close();
                }
                return tarvo::AudioSourcePointer();
            }
            m_pAudioSource = tarvo::AudioSourceTrackProxy::create(m_pTrack, m_pSoundSource);
            // An empty file is only logged. The caller still gets an audio source, one with no
            // frames.
            if (m_pAudioSource->frameIndexRange().empty()) {
                kLogger.warning() << "File is empty" << m_url.toString();
            }
            if (m_pTrack) {
                m_pTrack->setChannels(m_pAudioSource->channelCount());
                m_pTrack->setSampleRate(m_pAudioSource->sampleRate());
                // Guards the division; without a valid rate the track keeps its former duration.
                // The cast keeps the fraction: 66150 frames at 44100 Hz give 1.5 seconds, where an
                // integer division would give 1.
                if (m_pAudioSource->hasValidSampleRate()) {
                    m_pTrack->setDuration(
                            static_cast<double>(m_pAudioSource->frameIndexRange().length()) /
                            m_pAudioSource->sampleRate());
                }
                // Zero stands for a bitrate the decoder does not report, so it does not overwrite
                // the value the track has.
                if (m_pAudioSource->bitrate() != 0) {
                    m_pTrack->setBitrate(m_pAudioSource->bitrate());
                }
            }
            return m_pAudioSource;
        }
        kLogger.warning() << "Unable to open file" << m_url.toString() << "with provider"
                          << providerName << "using mode" << openModeText(openMode);
        // Determined before moving on, because nextSoundSourceProvider() resets m_pSoundSource.
        const bool keptFromOtherDecoders = isRefusedAsDamagedVorbis(m_pSoundSource, openResult);
        nextSoundSourceProvider();
        if (keptFromOtherDecoders) {
            // Runs the index to the end of the list, as if the remaining providers had refused as
            // well. The condition below then starts the permissive pass, in which the Vorbis
            // decoder gets the file a second time.
            while (getSoundSourceProvider()) {
                nextSoundSourceProvider();
            }
        }
        // The mode changes from strict to permissive once and never back, so there are at most two
        // passes over the list and the loop ends.
        if (!getSoundSourceProvider() && openMode == tarvo::AudioSource::OpenMode::Strict) {
            // Every provider refused: try them all again, accepting a
            // partial decoding this time.
            m_soundSourceProviderRegistrationIndex = 0;
            openMode = tarvo::AudioSource::OpenMode::Permissive;
        }
        // Creates a fresh source for the current index. If the list is used up after the
        // permissive pass, the source stays null and the loop ends; later calls on this proxy then
        // return null at once, and its metadata imports report Unavailable.
        initSoundSource();
    }
    kLogger.warning() << "Unable to decode file" << m_url.toString();
    return tarvo::AudioSourcePointer();
}

void SoundSourceProxy::closeAudioSource() {
    if (m_pAudioSource) {
        DEBUG_ASSERT(m_pSoundSource);
        // Closes the underlying source even if a caller still holds the pointer from
        // openAudioSource(). The sound source object itself is kept, so the file can be opened
        // again or its tags read.
        m_pSoundSource->close();
        m_pAudioSource.reset();
        if (tarvo::Logger::debugEnabled()) {
            kLogger.debug() << "Closed AudioSource for file" << m_url.toString();
        }
    }
}

tarvo::MetadataSource::ImportResult SoundSourceProxy::importTrackMetadata(
        tarvo::TrackMetadata* pTrackMetadata) const {
    if (!m_pSoundSource) {
        return tarvo::MetadataSource::ImportResult::Unavailable;
    }
    // The null pointer tells the source that no cover is wanted. Only the result is passed on; the
    // time stamp in the second half of the pair is dropped.
    return m_pSoundSource->importTrackMetadataAndCoverImage(pTrackMetadata, nullptr).first;
}

QImage SoundSourceProxy::importCoverImage() const {
    if (!m_pSoundSource) {
        return QImage();
    }
    QImage coverImage;
    const auto imported = m_pSoundSource->importTrackMetadataAndCoverImage(nullptr, &coverImage);
    // A failed import may have left something in the image, so it is returned only on success. A
    // null image can thus mean a failure as well as a file without a cover.
    if (imported.first != tarvo::MetadataSource::ImportResult::Succeeded) {
        return QImage();
    }
    return coverImage;
}

void SoundSourceProxy::updateTrackFromSource(ImportTrackMetadataMode importTrackMetadataMode) {
    DEBUG_ASSERT(m_pTrack);
    if (m_url.isEmpty() || !m_pTrack) {
        return;
    }
    if (!m_pSoundSource) {
        kLogger.warning() << "Unable to update track from unsupported file type"
                          << m_url.toString();
        return;
    }

    // Set before the check for skipping, so the type is brought up to date even when the metadata
    // are left alone.
    m_pTrack->setType(m_pSoundSource->getType());

    tarvo::TrackMetadata trackMetadata;
    bool metadataSynchronized = false;
    // Fills trackMetadata with the track's present values, so the import below works on top of
    // them and not on a blank object.
    m_pTrack->getTrackMetadata(&trackMetadata, &metadataSynchronized);
    if (metadataSynchronized && importTrackMetadataMode == ImportTrackMetadataMode::Once) {
        kLogger.debug() << "Skip importing of track metadata and embedded cover art from file"
                        << m_url.toString();
        return;
    }

    // A cover that the user chose, or one taken from an image file, stays.
    const CoverInfoRelative coverInfo = m_pTrack->getCoverInfo();
    // Both source and type have to qualify. Guessed and from metadata is exactly what
    // coverInfoFromEmbeddedImage() records, so a cover from an earlier import is read again and
    // can be replaced.
    const bool importCoverImage =
            (coverInfo.source == CoverInfoRelative::UNKNOWN ||
                    coverInfo.source == CoverInfoRelative::GUESSED) &&
            (coverInfo.type == CoverInfoRelative::NONE ||
                    coverInfo.type == CoverInfoRelative::METADATA);
    if (!importCoverImage && kLogger.debugEnabled()) {
        kLogger.debug() << "Skip importing of embedded cover art from file" << m_url.toString();
    }

    QImage coverImage;
    const std::pair<tarvo::MetadataSource::ImportResult, QDateTime> imported =
            m_pSoundSource->importTrackMetadataAndCoverImage(
                    &trackMetadata, importCoverImage ? &coverImage : nullptr);
    // Only reported here. A track that was never synchronized continues after a failure, so it can
    // still get artist and title from its file name.
    if (imported.first == tarvo::MetadataSource::ImportResult::Failed) {
        if (importCoverImage) {
            kLogger.warning() << "Failed to import track metadata"
                              << "and embedded cover art"
                              << "from file" << m_url.toString();
        } else {
            kLogger.warning() << "Failed to import track metadata"
                              << "from file" << m_url.toString();
        }
    }
    if (metadataSynchronized) {
        // A track that agreed with its file keeps its values unless the
        // file could be read.
        if (imported.first != tarvo::MetadataSource::ImportResult::Succeeded) {
            return;
        }
        if (kLogger.debugEnabled()) {
            if (importCoverImage) {
                kLogger.debug() << "Updating track metadata"
                                << "and embedded cover art"
                                << "from file" << m_url.toString();
            } else {
                kLogger.debug() << "Updating track metadata"
                                << "from file" << m_url.toString();
            }
        }
    } else if (kLogger.debugEnabled()) {
        kLogger.debug() << "Initializing track metadata and embedded cover art from file"
                        << m_url.toString();
    }

    QDateTime metadataSynchronizedAt = imported.second;
    const QFileInfo fileInfo = m_pTrack->getFileInfo();
    if (completeArtistAndTitleFromFileName(
                &trackMetadata, metadataSynchronizedAt, fileInfo.fileName(), m_url)) {
        // The file name supplied what was missing, so the stamp is moved to the file's last change
        // and the track counts as agreeing with that version.
        metadataSynchronizedAt = fileInfo.lastModified();
    }

    m_pTrack->importMetadata(trackMetadata, metadataSynchronizedAt);

    if (importCoverImage) {
        // Runs without an image too: the default cover info then removes an embedded cover
        // recorded before. The condition keeps this from touching a cover of another origin.
        m_pTrack->setCoverInfo(coverInfoFromEmbeddedImage(coverImage, m_url));
    }
}

// static
PreparedTrackImport SoundSourceProxy::prepareTrackImport(const QString& location) {
    return prepareTrackImport(QFileInfo(location));
}

// static
PreparedTrackImport SoundSourceProxy::prepareTrackImport(const QFileInfo& fileInfo) {
    PreparedTrackImport prepared;
    const QString location = TrackRef::location(fileInfo);
    // The track gets this file info: named by its location, as a track
    // made from the location would be.
    prepared.fileInfo = fileInfo.filePath() == location ? fileInfo : QFileInfo(location);
    // Resolved through the file info, which keeps it: the track made from
    // it later finds it known.
    prepared.canonicalLocation = TrackRef::canonicalLocation(prepared.fileInfo);
    // Returned with the remaining fields at their defaults. applyPreparedTrackImport() recognizes
    // the empty location and leaves the track as it is.
    if (prepared.canonicalLocation.isEmpty()) {
        return prepared;
    }
    // The file info keeps what it is told now: the track's row stores the
    // size, and the applied import the time, of the version that is read.
    prepared.fileInfo.size();
    const QUrl url = QUrl::fromLocalFile(prepared.canonicalLocation);
    const SoundSourceProxy proxy(url);
    // The type stays empty, which is how applyPreparedTrackImport() later tells an unsupported
    // file from one that was read.
    if (!proxy.m_pSoundSource) {
        return prepared;
    }
    prepared.type = proxy.m_pSoundSource->getType();
    // A new track has no cover of its own: the embedded one is looked for.
    QImage coverImage;
    const std::pair<tarvo::MetadataSource::ImportResult, QDateTime> imported =
            proxy.m_pSoundSource->importTrackMetadataAndCoverImage(
                    &prepared.trackMetadata, &coverImage);
    prepared.importResult = imported.first;
    // When the file name completes artist or title the metadata agree
    // with the file as of its last change, which is the time the import
    // gives already (in UTC: a local time would be converted through the
    // time zone, one thread at a time).
    prepared.metadataSynchronizedAt = imported.second;
    // The result is deliberately not used: the time stamp stays the one from the import, and the
    // call is made for the fields it fills in.
    completeArtistAndTitleFromFileName(&prepared.trackMetadata, prepared.metadataSynchronizedAt,
            prepared.fileInfo.fileName(), url);
    prepared.coverInfo = coverInfoFromEmbeddedImage(coverImage, url);
    return prepared;
}

// static
bool SoundSourceProxy::applyPreparedTrackImport(
        const TrackPointer& pTrack, const PreparedTrackImport& prepared) {
    // The prepared data belong to one file, so a track at another canonical location is refused.
    // Two empty locations compare equal and are handled further down.
    if (!pTrack || pTrack->getCanonicalLocation() != prepared.canonicalLocation) {
        return false;
    }
    tarvo::TrackMetadata trackMetadata;
    bool metadataSynchronized = false;
    pTrack->getTrackMetadata(&trackMetadata, &metadataSynchronized);
    // The prepared import knows nothing of values the track already has, so it is stored only in a
    // track that is unsynchronized and has default metadata and a default cover. On false nothing
    // has been changed, and the caller can still update the track in another way.
    if (metadataSynchronized || trackMetadata != tarvo::TrackMetadata() ||
            pTrack->getCoverInfo() != CoverInfoRelative()) {
        return false;
    }
    if (prepared.canonicalLocation.isEmpty()) {
        // Nothing to read, as for updateTrackFromSource.
        return true;
    }
    // True although nothing is stored: the result says that the import has been dealt with, and
    // updateTrackFromSource() would not have changed the track for such a file either.
    if (prepared.type.isEmpty()) {
        kLogger.warning() << "Unable to update track from unsupported file type"
                          << QUrl::fromLocalFile(prepared.canonicalLocation).toString();
        return true;
    }
    pTrack->setType(prepared.type);
    // Goes on after the warning, as updateTrackFromSource() does for a new track, since the
    // prepared metadata may hold artist and title from the file name.
    if (prepared.importResult == tarvo::MetadataSource::ImportResult::Failed) {
        kLogger.warning() << "Failed to import track metadata"
                          << "and embedded cover art"
                          << "from file"
                          << QUrl::fromLocalFile(prepared.canonicalLocation).toString();
    }
    if (kLogger.debugEnabled()) {
        kLogger.debug() << "Initializing track metadata and embedded cover art from file"
                        << QUrl::fromLocalFile(prepared.canonicalLocation).toString();
    }
    pTrack->importMetadata(prepared.trackMetadata, prepared.metadataSynchronizedAt);
    // Needs no check of the cover's origin, because the track was found above to have only the
    // default one.
    pTrack->setCoverInfo(prepared.coverInfo);
    return true;
}
