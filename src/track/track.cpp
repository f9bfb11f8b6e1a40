#include "track/track.h"

#include <QDir>
#include <mutex>

#include <cmath>
#include <limits>

#include "track/beatfactory.h"
#include "track/keyfactory.h"
#include "track/keyutils.h"
#include "track/metadatasource.h"
#include "track/trackref.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("Track");

// Seconds to nanoseconds, truncated toward zero; saturated instead of
// overflowing, and 0 for NaN.
qint64 secondsToNanos(double seconds) {
    if (std::isnan(seconds)) {
        return 0;
    }
    const double nanos = seconds * 1e9;
    constexpr double kMin = static_cast<double>(std::numeric_limits<qint64>::min());
    constexpr double kMax = static_cast<double>(std::numeric_limits<qint64>::max());
    if (nanos <= kMin) {
        return std::numeric_limits<qint64>::min();
    }
    if (nanos >= kMax) {
        return std::numeric_limits<qint64>::max();
    }
    return static_cast<qint64>(nanos);
}

void registerMetaTypesOnce() {
    static const bool registered = [] {
        qRegisterMetaType<Track*>("Track*");
        qRegisterMetaType<tarvo::ReplayGain>("tarvo::ReplayGain");
        return true;
    }();
    Q_UNUSED(registered);
}

} // anonymous namespace

Track::Track(const QFileInfo& fileInfo,
        SecurityTokenPointer pSecurityToken,
        TrackId trackId)
        : m_fileInfo(fileInfo),
          m_pSecurityToken(pSecurityToken.isNull()
                          ? Sandbox::openSecurityToken(fileInfo, true)
                          : pSecurityToken),
          m_record(trackId),
          m_bDirty(false),
          m_bMarkedForMetadataExport(false),
          m_analyzerProgress(-1) {
    registerMetaTypesOnce();
}

Track::~Track() = default;

//static
TrackPointer Track::createUncached(const QFileInfo& fileInfo,
        SecurityTokenPointer pSecurityToken) {
    return TrackPointer(new Track(fileInfo, std::move(pSecurityToken), TrackId()));
}

//static
TrackPointer Track::createUncachedWithId(const QFileInfo& fileInfo, TrackId trackId) {
    return TrackPointer(new Track(fileInfo, SecurityTokenPointer(), trackId));
}

void Track::markDirtyAndUnlock(Locker* pLock, bool bDirty) {
    const bool wasClean = !m_bDirty;
    m_bDirty = bDirty;
    if (bDirty) {
        ++m_changeCount;
    }
    pLock->unlock();
    if (bDirty && wasClean) {
        emit dirty(this);
    }
    emit changed(this);
}

template<typename Object, typename Getter, typename Setter, typename T>
bool Track::setValueAndUnlock(Locker* pLock, Object* pObject, Getter getter, Setter setter,
        const T& value) {
    if ((pObject->*getter)() == value) {
        return false;
    }
    (pObject->*setter)(value);
    markDirtyAndUnlock(pLock);
    return true;
}

template<typename T>
bool Track::compareAndSetAndUnlock(Locker* pLock, T* pField, const T& value) {
    if (*pField == value) {
        return false;
    }
    *pField = value;
    markDirtyAndUnlock(pLock);
    return true;
}

// Location and file

QFileInfo Track::getFileInfo() const {
    Locker lock(m_mutex);
    return m_fileInfo;
}

SecurityTokenPointer Track::getSecurityToken() const {
    Locker lock(m_mutex);
    return m_pSecurityToken;
}

QString Track::getLocation() const {
    Locker lock(m_mutex);
    return TrackRef::location(m_fileInfo);
}

QString Track::getCanonicalLocation() const {
    Locker lock(m_mutex);
    QString canonicalLocation = TrackRef::canonicalLocation(m_fileInfo);
    if (canonicalLocation.isEmpty()) {
        // The file may have appeared since the file info was taken.
        m_fileInfo.refresh();
        canonicalLocation = TrackRef::canonicalLocation(m_fileInfo);
    }
    return canonicalLocation;
}

QString Track::getDirectory() const {
    Locker lock(m_mutex);
    return m_fileInfo.absolutePath();
}

QString Track::getFileName() const {
    Locker lock(m_mutex);
    return m_fileInfo.fileName();
}

qint64 Track::getFileSize() const {
    Locker lock(m_mutex);
    return m_fileInfo.size();
}

bool Track::exists() const {
    Locker lock(m_mutex);
    // A new QFileInfo: the file system is asked anew, not a cached answer.
    return QFileInfo::exists(m_fileInfo.absoluteFilePath());
}

QString Track::getInfo() const {
    Locker lock(m_mutex);
    const tarvo::TrackInfo& trackInfo = m_record.getMetadata().getTrackInfo();
    if (trackInfo.getArtist().trimmed().isEmpty()) {
        return trackInfo.getTitle();
    }
    return trackInfo.getArtist() + QStringLiteral(", ") + trackInfo.getTitle();
}

void Track::relocate(const QFileInfo& fileInfo, SecurityTokenPointer pSecurityToken) {
    Locker lock(m_mutex);
    m_fileInfo = fileInfo;
    m_pSecurityToken = std::move(pSecurityToken);
}

// Identity

TrackId Track::getId() const {
    Locker lock(m_mutex);
    return m_record.getId();
}

void Track::setId(TrackId id) {
    Locker lock(m_mutex);
    const TrackId oldId = m_record.getId();
    if (oldId.isValid() && oldId != id) {
        kLogger.warning() << "Cannot change id from" << oldId << "to" << id;
        return;
    }
    m_record.setId(id);
}

void Track::resetId() {
    Locker lock(m_mutex);
    m_record.setId(TrackId());
}

// Text fields

#define TARVO_TRACK_INFO_TEXT(GETTER, SETTER, REF)                                       \
    QString Track::GETTER() const {                                                      \
        Locker lock(m_mutex);                                                    \
        return m_record.getMetadata().getTrackInfo().GETTER();                           \
    }                                                                                    \
    void Track::SETTER(const QString& text) {                                           \
        const QString trimmed = text.trimmed();                                          \
        Locker lock(m_mutex);                                                    \
        compareAndSetAndUnlock(&lock, &m_record.refMetadata().refTrackInfo().REF(), trimmed); \
    }

TARVO_TRACK_INFO_TEXT(getArtist, setArtist, refArtist)
TARVO_TRACK_INFO_TEXT(getTitle, setTitle, refTitle)
TARVO_TRACK_INFO_TEXT(getGenre, setGenre, refGenre)
TARVO_TRACK_INFO_TEXT(getComposer, setComposer, refComposer)
TARVO_TRACK_INFO_TEXT(getGrouping, setGrouping, refGrouping)
TARVO_TRACK_INFO_TEXT(getYear, setYear, refYear)
TARVO_TRACK_INFO_TEXT(getTrackNumber, setTrackNumber, refTrackNumber)
TARVO_TRACK_INFO_TEXT(getTrackTotal, setTrackTotal, refTrackTotal)

#undef TARVO_TRACK_INFO_TEXT

QString Track::getAlbum() const {
    Locker lock(m_mutex);
    return m_record.getMetadata().getAlbumInfo().getTitle();
}

void Track::setAlbum(const QString& album) {
    const QString trimmed = album.trimmed();
    Locker lock(m_mutex);
    compareAndSetAndUnlock(&lock, &m_record.refMetadata().refAlbumInfo().refTitle(), trimmed);
}

QString Track::getAlbumArtist() const {
    Locker lock(m_mutex);
    return m_record.getMetadata().getAlbumInfo().getArtist();
}

void Track::setAlbumArtist(const QString& albumArtist) {
    const QString trimmed = albumArtist.trimmed();
    Locker lock(m_mutex);
    compareAndSetAndUnlock(&lock, &m_record.refMetadata().refAlbumInfo().refArtist(), trimmed);
}

QString Track::getComment() const {
    Locker lock(m_mutex);
    return m_record.getMetadata().getTrackInfo().getComment();
}

void Track::setComment(const QString& comment) {
    Locker lock(m_mutex);
    compareAndSetAndUnlock(&lock, &m_record.refMetadata().refTrackInfo().refComment(), comment);
}

QString Track::getType() const {
    Locker lock(m_mutex);
    return m_record.getFileType();
}

void Track::setType(const QString& type) {
    Locker lock(m_mutex);
    setValueAndUnlock(&lock,
            &m_record, &TrackRecord::getFileType, &TrackRecord::setFileType, type);
}

QString Track::getURL() const {
    Locker lock(m_mutex);
    return m_record.getUrl();
}

void Track::setURL(const QString& url) {
    Locker lock(m_mutex);
    setValueAndUnlock(&lock,
            &m_record, &TrackRecord::getUrl, &TrackRecord::setUrl, url);
}

// Audio properties

int Track::getBitrate() const {
    Locker lock(m_mutex);
    return m_record.getMetadata().getBitrate();
}

QString Track::getBitrateText() const {
    return QString::number(getBitrate());
}

void Track::setBitrate(int bitrate) {
    Locker lock(m_mutex);
    setValueAndUnlock(&lock,
            &m_record.refMetadata(),
            &tarvo::TrackMetadata::getBitrate,
            &tarvo::TrackMetadata::setBitrate,
            bitrate);
}

int Track::getChannels() const {
    Locker lock(m_mutex);
    return m_record.getMetadata().getChannels();
}

void Track::setChannels(int channels) {
    Locker lock(m_mutex);
    setValueAndUnlock(&lock,
            &m_record.refMetadata(),
            &tarvo::TrackMetadata::getChannels,
            &tarvo::TrackMetadata::setChannels,
            channels);
}

int Track::getSampleRate() const {
    Locker lock(m_mutex);
    return m_record.getMetadata().getSampleRate();
}

void Track::setSampleRate(int sampleRate) {
    Locker lock(m_mutex);
    setValueAndUnlock(&lock,
            &m_record.refMetadata(),
            &tarvo::TrackMetadata::getSampleRate,
            &tarvo::TrackMetadata::setSampleRate,
            sampleRate);
}

double Track::getDuration(DurationRounding rounding) const {
    Locker lock(m_mutex);
    const double seconds = m_record.getMetadata().getDuration() * 1e-9;
    if (rounding == DurationRounding::SECONDS) {
        return std::round(seconds);
    }
    return seconds;
}

QString Track::getDurationText(tarvo::Duration::Precision precision) const {
    const double seconds = getDuration(precision == tarvo::Duration::Precision::SECONDS
                    ? DurationRounding::SECONDS
                    : DurationRounding::NONE);
    return tarvo::Duration::formatSeconds(seconds, precision);
}

void Track::setDuration(qint64 durationNanos) {
    Locker lock(m_mutex);
    setValueAndUnlock(&lock,
            &m_record.refMetadata(),
            &tarvo::TrackMetadata::getDuration,
            &tarvo::TrackMetadata::setDuration,
            durationNanos);
}

void Track::setDuration(double durationSeconds) {
    setDuration(secondsToNanos(durationSeconds));
}

double Track::getDurationExact() const {
    return getDuration(DurationRounding::NONE);
}

QString Track::getDurationTextSeconds() const {
    return getDurationText(tarvo::Duration::Precision::SECONDS);
}

QString Track::getDurationTextCentiseconds() const {
    return getDurationText(tarvo::Duration::Precision::CENTISECONDS);
}

QString Track::getDurationTextMilliseconds() const {
    return getDurationText(tarvo::Duration::Precision::MILLISECONDS);
}

bool Track::isBpmLocked() const {
    Locker lock(m_mutex);
    return m_record.getBpmLocked();
}

void Track::setBpmLocked(bool bpmLocked) {
    Locker lock(m_mutex);
    setValueAndUnlock(&lock,
            &m_record, &TrackRecord::getBpmLocked, &TrackRecord::setBpmLocked, bpmLocked);
}

int Track::getRating() const {
    Locker lock(m_mutex);
    return m_record.getRating();
}

void Track::setRating(int rating) {
    Locker lock(m_mutex);
    setValueAndUnlock(&lock,
            &m_record, &TrackRecord::getRating, &TrackRecord::setRating, rating);
}

bool Track::isMetadataSynchronized() const {
    Locker lock(m_mutex);
    return m_record.getMetadataSynchronized();
}

void Track::setMetadataSynchronized(bool metadataSynchronized) {
    Locker lock(m_mutex);
    setValueAndUnlock(&lock,
            &m_record,
            &TrackRecord::getMetadataSynchronized,
            &TrackRecord::setMetadataSynchronized,
            metadataSynchronized);
}

PlayCounter Track::getPlayCounter() const {
    Locker lock(m_mutex);
    return m_record.getPlayCounter();
}

void Track::setPlayCounter(const PlayCounter& playCounter) {
    Locker lock(m_mutex);
    compareAndSetAndUnlock(&lock, &m_record.refPlayCounter(), playCounter);
}

void Track::updatePlayCounter(bool bPlayed) {
    Locker lock(m_mutex);
    PlayCounter playCounter(m_record.getPlayCounter());
    playCounter.setPlayedAndUpdateTimesPlayed(bPlayed);
    compareAndSetAndUnlock(&lock, &m_record.refPlayCounter(), playCounter);
}

int Track::getTimesPlayed() const {
    return getPlayCounter().getTimesPlayed();
}

tarvo::ReplayGain Track::getReplayGain() const {
    Locker lock(m_mutex);
    return m_record.getMetadata().getTrackInfo().getReplayGain();
}

void Track::setReplayGain(const tarvo::ReplayGain& replayGain) {
    Locker lock(m_mutex);
    if (compareAndSetAndUnlock(&lock,
                &m_record.refMetadata().refTrackInfo().refReplayGain(),
                replayGain)) {
        emit ReplayGainUpdated(replayGain);
    }
}

CoverInfoRelative Track::getCoverInfo() const {
    Locker lock(m_mutex);
    return m_record.getCoverInfo();
}

quint16 Track::getCoverHash() const {
    Locker lock(m_mutex);
    return m_record.getCoverInfo().hash;
}

CoverInfo Track::getCoverInfoWithLocation() const {
    Locker lock(m_mutex);
    return CoverInfo(m_record.getCoverInfo(), TrackRef::location(m_fileInfo));
}

void Track::setCoverInfo(const CoverInfoRelative& coverInfo) {
    Locker lock(m_mutex);
    if (setValueAndUnlock(&lock,
                &m_record, &TrackRecord::getCoverInfo, &TrackRecord::setCoverInfo, coverInfo)) {
        emit coverArtUpdated();
    }
}

QDateTime Track::getDateAdded() const {
    Locker lock(m_mutex);
    return m_record.getDateAdded();
}

void Track::setDateAdded(const QDateTime& dateAdded) {
    Locker lock(m_mutex);
    m_record.setDateAdded(dateAdded);
}

// Metadata

void Track::getTrackMetadata(tarvo::TrackMetadata* pTrackMetadata,
        bool* pMetadataSynchronized) const {
    Locker lock(m_mutex);
    if (pTrackMetadata) {
        *pTrackMetadata = m_record.getMetadata();
    }
    if (pMetadataSynchronized) {
        *pMetadataSynchronized = m_record.getMetadataSynchronized();
    }
}

void Track::importMetadata(const tarvo::TrackMetadata& importedMetadata,
        const QDateTime& metadataSynchronized) {
    {
        Locker lock(m_mutex);
        const bool synchronized = !metadataSynchronized.isNull();
        bool synchronizedChanged = false;
        if (m_record.getMetadataSynchronized() != synchronized) {
            m_record.setMetadataSynchronized(synchronized);
            synchronizedChanged = true;
        }
        if (m_record.getMetadata() != importedMetadata || synchronizedChanged) {
            bool replayGainChanged = false;
            if (m_record.getMetadata() != importedMetadata) {
                replayGainChanged = m_record.getMetadata().getTrackInfo().getReplayGain() !=
                        importedMetadata.getTrackInfo().getReplayGain();
                m_record.setMetadata(importedMetadata);
            }
            const tarvo::ReplayGain replayGain =
                    importedMetadata.getTrackInfo().getReplayGain();
            markDirtyAndUnlock(&lock);
            if (replayGainChanged) {
                emit ReplayGainUpdated(replayGain);
            }
        }
    }

    // Without beats an imported BPM makes a grid; with beats the beats win.
    BeatsPointer pBeats = getBeats();
    const double bpm = pBeats ? pBeats->getBpm()
                              : importedMetadata.getTrackInfo().getBpm().getValue();
    if (bpm > 0) {
        setBpm(bpm);
    }

    const QString keyText = importedMetadata.getTrackInfo().getKey();
    if (!keyText.isEmpty()) {
        setKeyText(keyText, tarvo::track::io::key::FILE_METADATA);
    }
}

void Track::markForMetadataExport() {
    Locker lock(m_mutex);
    m_bMarkedForMetadataExport = true;
}

bool Track::isMarkedForMetadataExport() const {
    Locker lock(m_mutex);
    return m_bMarkedForMetadataExport;
}

Track::ExportTrackMetadataResult Track::exportMetadata(
        tarvo::MetadataSourcePointer pMetadataSource) {
    if (!pMetadataSource) {
        kLogger.warning() << "Cannot export track metadata:" << getLocation();
        return ExportTrackMetadataResult::Failed;
    }
    // Held for the whole read and write of the file.
    Locker lock(m_mutex);
    const QString location = TrackRef::location(m_fileInfo);

    // Prepare the metadata in place, without dirty flag and signals.
    tarvo::TrackMetadata& metadata = m_record.refMetadata();
    metadata.refAlbumInfo().resetUnsupportedValues();
    metadata.refTrackInfo().resetUnsupportedValues();
    tarvo::ReplayGain& albumReplayGain = metadata.refAlbumInfo().refReplayGain();
    albumReplayGain.setRatio(tarvo::ReplayGain::normalizeRatio(albumReplayGain.getRatio()));
    albumReplayGain.setPeak(tarvo::ReplayGain::normalizePeak(albumReplayGain.getPeak()));
    metadata.refTrackInfo().refBpm().normalizeValue();
    tarvo::ReplayGain& trackReplayGain = metadata.refTrackInfo().refReplayGain();
    trackReplayGain.setRatio(tarvo::ReplayGain::normalizeRatio(trackReplayGain.getRatio()));
    trackReplayGain.setPeak(tarvo::ReplayGain::normalizePeak(trackReplayGain.getPeak()));

    if (!m_bMarkedForMetadataExport) {
        if (!m_record.getMetadataSynchronized()) {
            kLogger.info() << "Skip exporting of unsynchronized track metadata:" << location;
            return ExportTrackMetadataResult::Skipped;
        }
        // Only write what differs from the file's current tags.
        tarvo::TrackMetadata importedFromFile;
        const auto importResult =
                pMetadataSource->importTrackMetadataAndCoverImage(&importedFromFile, nullptr);
        if (importResult.first != tarvo::MetadataSource::ImportResult::Succeeded) {
            kLogger.warning() << "Skip exporting of track metadata after import failed."
                              << "Export of metadata must be triggered explicitly for this file:"
                              << location;
            return ExportTrackMetadataResult::Skipped;
        }
        importedFromFile.refAlbumInfo().resetUnsupportedValues();
        importedFromFile.refTrackInfo().resetUnsupportedValues();
        if (importedFromFile.getAlbumInfo() == metadata.getAlbumInfo() &&
                importedFromFile.getTrackInfo() == metadata.getTrackInfo()) {
            if (kLogger.debugEnabled()) {
                kLogger.debug() << "Skip exporting of unmodified track metadata into file:"
                                << location;
            }
            return ExportTrackMetadataResult::Skipped;
        }
    }

    m_bMarkedForMetadataExport = false;
    const auto exportResult = pMetadataSource->exportTrackMetadata(metadata);
    if (exportResult.first != tarvo::MetadataSource::ExportResult::Succeeded) {
        kLogger.warning() << "Failed to export track metadata:" << location;
        return ExportTrackMetadataResult::Failed;
    }
    m_record.setMetadataSynchronized(!exportResult.second.isNull());
    if (kLogger.debugEnabled()) {
        kLogger.debug() << "Exported track metadata:" << location;
    }
    return ExportTrackMetadataResult::Succeeded;
}

// BPM and beats

double Track::getBpm() const {
    Locker lock(m_mutex);
    if (m_pBeats) {
        const double bpm = m_pBeats->getBpm();
        if (bpm > 0) {
            return bpm;
        }
    }
    return 0.0;
}

QString Track::getBpmText() const {
    return QStringLiteral("%1").arg(getBpm(), 3, 'f', 1);
}

double Track::setBpm(double bpmValue) {
    if (!(bpmValue > 0)) {
        // Also NaN: no tempo, no beats.
        setBeats(BeatsPointer());
        return bpmValue;
    }

    Locker lock(m_mutex);
    if (!m_pBeats) {
        const double cuePoint = m_record.getCuePoint();
        setBeatsAndUnlock(&lock, BeatFactory::makeBeatGrid(*this, bpmValue, cuePoint));
    } else if (m_pBeats->getBpm() != bpmValue) {
        if (kLogger.debugEnabled()) {
            kLogger.debug() << "Updating BPM:" << TrackRef::location(m_fileInfo);
        }
        // This setter announces the change itself, once and after unlocking:
        // the beats' updated() must not reach slotBeatsUpdated meanwhile.
        disconnectBeats();
        m_pBeats->setBpm(bpmValue);
        connectBeats();
        afterBeatsUpdated(&lock);
    }
    return bpmValue;
}

BeatsPointer Track::getBeats() const {
    Locker lock(m_mutex);
    return m_pBeats;
}

void Track::setBeats(BeatsPointer pBeats) {
    Locker lock(m_mutex);
    setBeatsAndUnlock(&lock, std::move(pBeats));
}

void Track::setBeatsAndUnlock(Locker* pLock, BeatsPointer pBeats) {
    if (m_pBeats == pBeats) {
        pLock->unlock();
        return;
    }
    disconnectBeats();
    m_pBeats = std::move(pBeats);
    connectBeats();
    afterBeatsUpdated(pLock);
}

void Track::connectBeats() {
    auto* pObject = dynamic_cast<QObject*>(m_pBeats.data());
    if (pObject) {
        connect(pObject, SIGNAL(updated()), this, SLOT(slotBeatsUpdated()));
    }
}

void Track::disconnectBeats() {
    auto* pObject = dynamic_cast<QObject*>(m_pBeats.data());
    if (pObject) {
        disconnect(pObject, SIGNAL(updated()), this, SLOT(slotBeatsUpdated()));
    }
}

void Track::afterBeatsUpdated(Locker* pLock) {
    const double bpm = m_pBeats ? std::max(m_pBeats->getBpm(), 0.0) : 0.0;
    m_record.refMetadata().refTrackInfo().setBpm(tarvo::Bpm(bpm));
    markDirtyAndUnlock(pLock);
    emit bpmUpdated(bpm);
    emit beatsUpdated();
}

void Track::slotBeatsUpdated() {
    Locker lock(m_mutex);
    afterBeatsUpdated(&lock);
}

// Keys

Keys Track::getKeys() const {
    Locker lock(m_mutex);
    return m_record.getKeys();
}

tarvo::track::io::key::ChromaticKey Track::getKey() const {
    Locker lock(m_mutex);
    const Keys& keys = m_record.getKeys();
    if (!keys.isValid()) {
        return tarvo::track::io::key::INVALID;
    }
    return keys.getGlobalKey();
}

QString Track::getKeyText() const {
    Locker lock(m_mutex);
    return m_record.getGlobalKeyText();
}

void Track::setKeys(const Keys& keys) {
    Locker lock(m_mutex);
    m_record.setKeys(keys);
    afterKeysUpdated(&lock);
}

void Track::setKeyText(const QString& keyText,
        tarvo::track::io::key::Source keySource) {
    Locker lock(m_mutex);
    if (m_record.updateGlobalKeyText(keyText, keySource)) {
        afterKeysUpdated(&lock);
    }
}

void Track::setKeyTextByUser(const QString& keyText) {
    setKeyText(keyText, tarvo::track::io::key::USER);
}

void Track::afterKeysUpdated(Locker* pLock) {
    const Keys& keys = m_record.getKeys();
    const tarvo::track::io::key::ChromaticKey key =
            keys.isValid() ? keys.getGlobalKey() : tarvo::track::io::key::INVALID;
    markDirtyAndUnlock(pLock);
    emit keyUpdated(KeyUtils::keyToNumericValue(key));
    emit keysUpdated();
}

// Cues

double Track::getCuePoint() const {
    Locker lock(m_mutex);
    return m_record.getCuePoint();
}

void Track::setCuePoint(double cue) {
    Locker lock(m_mutex);
    if (m_record.getCuePoint() == cue) {
        return;
    }
    m_record.setCuePoint(cue);

    // The first cue of type 2 mirrors the cue point.
    CuePointer pMainCue;
    for (const CuePointer& pCue : qAsConst(m_cuePoints)) {
        if (pCue->getType() == Cue::kTypeMainCue) {
            pMainCue = pCue;
            break;
        }
    }
    if (cue == -1) {
        if (pMainCue) {
            disconnectCue(pMainCue);
            m_cuePoints.removeOne(pMainCue);
        }
    } else if (pMainCue) {
        // The cue's updated() would announce this change a second time, and
        // from under the lock.
        disconnectCue(pMainCue);
        pMainCue->setPosition(cue);
        connectCue(pMainCue);
    } else {
        pMainCue = newCue();
        pMainCue->setType(Cue::kTypeMainCue);
        pMainCue->setPosition(cue);
        connectCue(pMainCue);
        m_cuePoints.push_back(pMainCue);
    }
    markDirtyAndUnlock(&lock);
    emit cuesUpdated();
}

QList<CuePointer> Track::getCuePoints() const {
    Locker lock(m_mutex);
    return m_cuePoints;
}

void Track::setCuePoints(const QList<CuePointer>& cuePoints) {
    Locker lock(m_mutex);
    for (const CuePointer& pCue : qAsConst(m_cuePoints)) {
        disconnectCue(pCue);
    }
    m_cuePoints = cuePoints;
    for (const CuePointer& pCue : qAsConst(m_cuePoints)) {
        connectCue(pCue);
    }
    markDirtyAndUnlock(&lock);
    emit cuesUpdated();
}

CuePointer Track::newCue() const {
    Cue* pCue = new Cue(m_record.getId());
    // A cue made on a worker (the reader's thread at a load) would keep
    // that thread, which ends before the cue does.
    if (thread() != pCue->thread()) {
        pCue->moveToThread(thread());
    }
    return CuePointer(pCue);
}

CuePointer Track::createAndAddCue() {
    Locker lock(m_mutex);
    CuePointer pCue = newCue();
    connectCue(pCue);
    m_cuePoints.push_back(pCue);
    markDirtyAndUnlock(&lock);
    emit cuesUpdated();
    return pCue;
}

void Track::removeCue(const CuePointer& pCue) {
    Locker lock(m_mutex);
    disconnectCue(pCue);
    m_cuePoints.removeOne(pCue);
    markDirtyAndUnlock(&lock);
    emit cuesUpdated();
}

void Track::removeCuesOfType(int type) {
    Locker lock(m_mutex);
    bool removed = false;
    for (auto it = m_cuePoints.begin(); it != m_cuePoints.end();) {
        if ((*it)->getType() == type) {
            disconnectCue(*it);
            it = m_cuePoints.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (removed) {
        markDirtyAndUnlock(&lock);
        emit cuesUpdated();
    }
}

void Track::connectCue(const CuePointer& pCue) {
    if (pCue) {
        // Direct: the slot only marks the track dirty under its lock and
        // announces it, so a cue changed on any thread marks it at once.
        connect(pCue.get(), &Cue::updated, this, &Track::slotCueUpdated, Qt::DirectConnection);
    }
}

void Track::disconnectCue(const CuePointer& pCue) {
    if (pCue) {
        disconnect(pCue.get(), nullptr, this, nullptr);
    }
}

void Track::slotCueUpdated() {
    markDirty();
    emit cuesUpdated();
}

// Dirty state

bool Track::isDirty() const {
    Locker lock(m_mutex);
    return m_bDirty;
}

void Track::markDirty() {
    Locker lock(m_mutex);
    markDirtyAndUnlock(&lock);
}

void Track::markClean() {
    Locker lock(m_mutex);
    const bool wasDirty = m_bDirty;
    m_bDirty = false;
    lock.unlock();
    if (wasDirty) {
        emit clean(this);
    }
}

quint64 Track::getChangeCount() const {
    Locker lock(m_mutex);
    return m_changeCount;
}

bool Track::markCleanAt(quint64 changeCount) {
    Locker lock(m_mutex);
    if (m_changeCount != changeCount) {
        return !m_bDirty;
    }
    const bool wasDirty = m_bDirty;
    m_bDirty = false;
    lock.unlock();
    if (wasDirty) {
        emit clean(this);
    }
    return true;
}

// Waveforms and analysis

ConstWaveformPointer Track::getWaveform() const {
    std::unique_lock<std::mutex> lock(m_waveformMutex);
    return m_waveform;
}

void Track::setWaveform(ConstWaveformPointer pWaveform) {
    std::unique_lock<std::mutex> lock(m_waveformMutex);
    m_waveform = std::move(pWaveform);
    lock.unlock();
    emit waveformUpdated();
}

ConstWaveformPointer Track::getWaveformSummary() const {
    std::unique_lock<std::mutex> lock(m_waveformMutex);
    return m_waveformSummary;
}

void Track::setWaveformSummary(ConstWaveformPointer pWaveformSummary) {
    std::unique_lock<std::mutex> lock(m_waveformMutex);
    m_waveformSummary = std::move(pWaveformSummary);
    lock.unlock();
    emit waveformSummaryUpdated();
}

int Track::getAnalyzerProgress() const {
    return m_analyzerProgress.loadRelaxed();
}

void Track::setAnalyzerProgress(int progress) {
    if (m_analyzerProgress.fetchAndStoreOrdered(progress) != progress) {
        emit analyzerProgress(progress);
    }
}
