/*
 * Edits one track's tags, BPM, key, cues and cover in a form, working on copies until the user
 * applies them. loadTrack() empties the form and fills it from the track, the slots change only
 * widgets, m_pBeatsClone, m_keysClone and m_loadedCoverInfo, and saveTrack() writes these back.
 * While a track is loaded its changed signal refills the fields, so saveTrack() must cut that
 * connection while it writes. The BPM box and the beats copy drive each other, which is why fills
 * from code block the box's signals. The end of the code holds a separate notice shown once per
 * run.
 */
#include "library/dlgtrackinfo.h"

#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QHeaderView>
#include <QSet>
#include <QSignalBlocker>
#include <QStringList>
#include <QTableWidgetItem>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "library/coverartcache.h"
#include "sources/soundsourceproxy.h"
#include "track/beatfactory.h"
#include "track/coverartutils.h"
#include "track/keyfactory.h"
#include "track/keyutils.h"
#include "track/replaygain.h"
#include "track/track.h"
#include "util/duration.h"
#include "util/logger.h"
#include "util/tapfilter.h"
#include "widget/wcoverartlabel.h"

namespace {

const tarvo::Logger kLogger("DlgTrackInfo");

constexpr int kFilterLength = 80;
const tarvo::Duration kMaxInterval = tarvo::Duration::fromMillis(2000);

// The columns of the cue table.
constexpr int kCueIdColumn = 0;
constexpr int kCuePositionColumn = 1;
constexpr int kCueHotCueColumn = 2;
constexpr int kCueLabelColumn = 3;

// "m:ss.ff" of a position in samples of both stereo channels; empty when
// the sample rate is unknown, since no time can be told then.
QString cuePositionText(int position, int sampleRate) {
    if (sampleRate <= 0) {
        return QString();
    }
    // Two samples make one stereo frame, hence the extra division by 2. At 44100 Hz, position
    // 5777100 gives 65.5 seconds and the text "1:05.50".
    const double totalSeconds = position / static_cast<double>(sampleRate) / 2.0;
    const int wholeSeconds = static_cast<int>(totalSeconds);
    // Cut off, not rounded: 0.999 seconds gives 99, where rounding would give 100 and break the
    // two-digit field.
    const int fraction =
            static_cast<int>(std::trunc(100 * (totalSeconds - std::floor(totalSeconds))));
    return QStringLiteral("%1:%2.%3")
            .arg(wholeSeconds / 60)
            .arg(wholeSeconds % 60, 2, 10, QChar('0'))
            .arg(fraction, 2, 10, QChar('0'));
}

} // namespace

DlgTrackInfo::DlgTrackInfo(QWidget* pParent)
        : QDialog(pParent),
          m_trackHasBeatMap(false),
          m_pTapFilter(new TapFilter(this, kFilterLength, kMaxInterval)),
          m_dLastTapedBpm(-1.0),
          m_pWCoverArtLabel(new WCoverArtLabel(this)) {
    setupUi(this);

    // The hidden column holds the row number a cue had when the table was filled. It is the key
    // into m_cueMap, and it stays right after the user sorts the table or deletes rows.
    cueTable->hideColumn(kCueIdColumn);
    coverBox->insertWidget(1, m_pWCoverArtLabel);

    connect(btnNext, &QPushButton::clicked, this, &DlgTrackInfo::slotNext);
    connect(btnPrev, &QPushButton::clicked, this, &DlgTrackInfo::slotPrev);
    connect(btnApply, &QPushButton::clicked, this, &DlgTrackInfo::apply);
    connect(btnOK, &QPushButton::clicked, this, &DlgTrackInfo::OK);
    connect(btnCancel, &QPushButton::clicked, this, &DlgTrackInfo::cancel);

    connect(bpmDouble, &QPushButton::clicked, this, &DlgTrackInfo::slotBpmDouble);
    connect(bpmHalve, &QPushButton::clicked, this, &DlgTrackInfo::slotBpmHalve);
    connect(bpmTwoThirds, &QPushButton::clicked, this, &DlgTrackInfo::slotBpmTwoThirds);
    connect(bpmThreeFourth, &QPushButton::clicked, this, &DlgTrackInfo::slotBpmThreeFourth);
    connect(bpmFourThirds, &QPushButton::clicked, this, &DlgTrackInfo::slotBpmFourThirds);
    connect(bpmThreeHalves, &QPushButton::clicked, this, &DlgTrackInfo::slotBpmThreeHalves);
    connect(bpmClear, &QPushButton::clicked, this, &DlgTrackInfo::slotBpmClear);

    connect(bpmConst, &QCheckBox::stateChanged, this, &DlgTrackInfo::slotBpmConstChanged);
    connect(spinBpm,
            qOverload<double>(&QDoubleSpinBox::valueChanged),
            this,
            &DlgTrackInfo::slotSpinBpmValueChanged);
    connect(txtKey, &QLineEdit::editingFinished, this, &DlgTrackInfo::slotKeyTextChanged);

    connect(btnCueActivate, &QPushButton::clicked, this, &DlgTrackInfo::cueActivate);
    connect(btnCueDelete, &QPushButton::clicked, this, &DlgTrackInfo::cueDelete);

    // Taps count when the button goes down, so the time it is held does not enter the measured
    // interval.
    connect(bpmTap, &QPushButton::pressed, m_pTapFilter, &TapFilter::tap);
    connect(m_pTapFilter, &TapFilter::tapped, this, &DlgTrackInfo::slotBpmTap);

    connect(btnImportMetadataFromFile,
            &QPushButton::clicked,
            this,
            &DlgTrackInfo::slotImportMetadataFromFile);
    connect(btnImportMetadataFromMusicBrainz,
            &QPushButton::clicked,
            this,
            &DlgTrackInfo::slotImportMetadataFromMusicBrainz);
    connect(btnOpenFileBrowser,
            &QPushButton::clicked,
            this,
            &DlgTrackInfo::slotOpenInFileBrowser);

    // Covers come from a shared cache that may not exist yet; the dialog then works without cover
    // pictures from it.
    CoverArtCache* pCache = CoverArtCache::instanceIfCreated();
    if (pCache) {
        connect(pCache, &CoverArtCache::coverFound, this, &DlgTrackInfo::slotCoverFound);
    }
    connect(m_pWCoverArtLabel,
            &WCoverArtLabel::coverInfoSelected,
            this,
            &DlgTrackInfo::slotCoverInfoSelected);
    connect(m_pWCoverArtLabel,
            &WCoverArtLabel::reloadCoverArt,
            this,
            &DlgTrackInfo::slotReloadCoverArt);
}

// The form's widgets are children that the base class deletes after this body, so clear() can
// still use them here.
DlgTrackInfo::~DlgTrackInfo() {
    if (m_pLoadedTrack) {
        clear();
    }
}

// Saving has to come before clear(), which empties the very fields and copies that saveTrack()
// reads.
void DlgTrackInfo::OK() {
    if (m_pLoadedTrack) {
        saveTrack();
        clear();
    }
    accept();
}

void DlgTrackInfo::apply() {
    saveTrack();
}

void DlgTrackInfo::cancel() {
    if (m_pLoadedTrack) {
        clear();
    }
    reject();
}

void DlgTrackInfo::trackUpdated() {
}

// Only asks for the next track and saves nothing: if a listener answers with loadTrack(), edits
// not yet applied are dropped by its clear().
void DlgTrackInfo::slotNext() {
    emit next();
}

void DlgTrackInfo::slotPrev() {
    emit previous();
}

void DlgTrackInfo::cueActivate() {
}

// Takes rows out of the table only. The cues stay in m_cueMap and in the track until saveTrack()
// finds that their rows are gone, so cancelling keeps them.
void DlgTrackInfo::cueDelete() {
    QList<int> rows;
    for (const QTableWidgetItem* pItem : cueTable->selectedItems()) {
        // Several selected cells can lie in one row, which must be removed just once.
        if (!rows.contains(pItem->row())) {
            rows.append(pItem->row());
        }
    }
    std::sort(rows.begin(), rows.end());
    // From the bottom up, because removing a row shifts those below it. With rows 1 and 3,
    // removing 1 first would turn 3 into 2, and the wrong cue would go.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        cueTable->removeRow(*it);
    }
}

// Fills everything but the cue table, overwriting edits not yet saved. The track need not be the
// loaded one: an import from the file passes a temporary track, whose values reach the loaded
// track only through saveTrack().
void DlgTrackInfo::populateFields(const Track& track) {
    setWindowTitle(track.getArtist() + QStringLiteral(" - ") + track.getTitle());

    txtTrackName->setText(track.getTitle());
    txtArtist->setText(track.getArtist());
    txtAlbum->setText(track.getAlbum());
    txtAlbumArtist->setText(track.getAlbumArtist());
    txtGenre->setText(track.getGenre());
    txtComposer->setText(track.getComposer());
    txtGrouping->setText(track.getGrouping());
    txtYear->setText(track.getYear());
    txtTrackNumber->setText(track.getTrackNumber());
    txtComment->setPlainText(track.getComment());

    txtDuration->setText(track.getDurationText(tarvo::Duration::Precision::SECONDS));
    txtLocation->setText(QDir::toNativeSeparators(track.getLocation()));
    txtType->setText(track.getType());
    txtBitrate->setText(track.getBitrateText() + QChar(' ') + tr("kbps"));
    txtBpm->setText(track.getBpmText());

    m_keysClone = track.getKeys();
    txtKey->setText(KeyUtils::getGlobalKeyText(m_keysClone, KeyUtils::Custom));

    txtReplayGain->setText(tarvo::ReplayGain::ratioToString(track.getReplayGain().getRatio()));

    reloadTrackBeats(track);

    m_loadedCoverInfo = track.getCoverInfoWithLocation();
    // Shown without a picture at first, so the former cover does not linger; slotCoverFound() adds
    // the picture when the cache answers.
    m_pWCoverArtLabel->setCoverArt(m_loadedCoverInfo, QPixmap());
    requestShownCover();
}

void DlgTrackInfo::requestShownCover() {
    CoverArtCache* pCache = CoverArtCache::instanceIfCreated();
    if (pCache) {
        pCache->requestCover(m_loadedCoverInfo, this, 0, false, true);
    }
}

void DlgTrackInfo::reloadTrackBeats(const Track& track) {
    const BeatsPointer pBeats = track.getBeats();
    {
        // A fill from the track is no edit of the copy.
        const QSignalBlocker blocker(spinBpm);
        if (pBeats) {
            // A clone, so that scaling or setting the BPM in the dialog leaves the track's own
            // beats untouched until saveTrack().
            m_pBeatsClone = pBeats->clone();
            spinBpm->setValue(pBeats->getBpm());
        } else {
            m_pBeatsClone.reset();
            spinBpm->setValue(0.0);
        }
    }
    // Beats that cannot take a new BPM are treated as a beat map. A track without beats is not
    // one, so its BPM can be typed or tapped straight away.
    m_trackHasBeatMap = pBeats && !(pBeats->getCapabilities() & Beats::CanSetBpm);
    {
        // Checking the box here shows the state; it converts nothing.
        const QSignalBlocker blocker(bpmConst);
        bpmConst->setChecked(!m_trackHasBeatMap);
    }
    // Only a beat map offers a choice: checking the box turns the copy into a constant grid. While
    // the map is kept, the BPM box and the tap button are off.
    bpmConst->setEnabled(m_trackHasBeatMap);
    spinBpm->setEnabled(!m_trackHasBeatMap);
    bpmTap->setEnabled(!m_trackHasBeatMap);

    // A locked BPM closes the whole tab, and saveTrack() leaves the beats of such a track alone.
    tabBPM->setEnabled(!track.isBpmLocked());
}

void DlgTrackInfo::loadTrack(TrackPointer pTrack) {
    // Comes before the null check, so loading a null track leaves an empty form, and the former
    // track is disconnected in either case.
    clear();
    if (!pTrack) {
        return;
    }
    // Set before the fields are filled, because slotCoverFound() ignores a cover that arrives
    // while no track is loaded.
    m_pLoadedTrack = pTrack;
    populateFields(*m_pLoadedTrack);
    populateCues(m_pLoadedTrack);
    m_pWCoverArtLabel->loadTrack(m_pLoadedTrack);
    connectTrackChanged();
}

// Needs a loaded track. Each call must be paired with disconnectTrackChanged(), since a second
// connection would run the refill twice per change.
void DlgTrackInfo::connectTrackChanged() {
    connect(m_pLoadedTrack.get(), &Track::changed, this, &DlgTrackInfo::updateTrackMetadata);
}

void DlgTrackInfo::disconnectTrackChanged() {
    disconnect(m_pLoadedTrack.get(), &Track::changed, this, &DlgTrackInfo::updateTrackMetadata);
}

void DlgTrackInfo::slotCoverFound(const QObject* pRequestor, CoverInfoRelative info,
        QPixmap pixmap, bool fromCache) {
    Q_UNUSED(fromCache);
    // The cache's signal also carries answers to other requesters, and an answer to an earlier
    // request may come late. Only a cover asked for here whose hash matches the current choice is
    // shown.
    if (pRequestor != this || !m_pLoadedTrack || info.hash != m_loadedCoverInfo.hash) {
        return;
    }
    kLogger.debug() << "DlgTrackInfo::slotPixmapFound" << pRequestor << info << pixmap.size();
    m_pWCoverArtLabel->setCoverArt(m_loadedCoverInfo, pixmap);
}

void DlgTrackInfo::slotReloadCoverArt() {
    if (m_pLoadedTrack) {
        // A guessed cover takes the same path as one picked by the user, so it too reaches the
        // track only on saving.
        slotCoverInfoSelected(CoverArtUtils::guessCoverInfo(*m_pLoadedTrack));
    }
}

void DlgTrackInfo::slotCoverInfoSelected(CoverInfoRelative coverInfo) {
    kLogger.debug() << "DlgTrackInfo::slotCoverInfoSelected" << coverInfo;
    if (!m_pLoadedTrack) {
        return;
    }
    m_loadedCoverInfo = CoverInfo(coverInfo, m_pLoadedTrack->getLocation());
    requestShownCover();
}

void DlgTrackInfo::slotOpenInFileBrowser() {
    if (!m_pLoadedTrack) {
        return;
    }
    // An empty path would name the working directory, not a folder of the
    // track's; it counts as not found.
    const auto exists = [](const QString& path) {
        return !path.isEmpty() && QDir(path).exists();
    };
    // Climbs from the track's folder to the nearest one that exists. If "/music/a/b" is gone but
    // "/music/a" is there, the latter opens. An absolute path ends in an empty string after its
    // first folder, so the root itself is not tried and the home folder opens.
    QStringList parts = m_pLoadedTrack->getDirectory().split(QChar('/'));
    QString path = parts.join(QChar('/'));
    while (!exists(path) && !parts.isEmpty()) {
        parts.removeLast();
        path = parts.join(QChar('/'));
    }
    const QDir folder = exists(path) ? QDir(path) : QDir::home();
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder.absolutePath()));
}

// Expects the empty table and map that clear() leaves, as rows are inserted and numbered from 0.
void DlgTrackInfo::populateCues(TrackPointer pTrack) {
    const int sampleRate = pTrack->getSampleRate();
    QList<CuePointer> cues;
    // Cues of other types get no row and no entry in m_cueMap, so saveTrack() neither changes nor
    // removes them.
    for (const CuePointer& pCue : pTrack->getCuePoints()) {
        if (pCue->getType() == Cue::kTypeCue || pCue->getType() == Cue::kTypeMainCue) {
            cues.append(pCue);
        }
    }

    // With sorting on, a row could move as soon as one of its items is set, and the remaining
    // items would land in another row.
    cueTable->setSortingEnabled(false);
    int row = 0;
    for (const CuePointer& pCue : cues) {
        const int position = static_cast<int>(pCue->getPosition());
        // A cue at -1 is left out of the map as well, so saving does not take its missing row for
        // a deletion.
        if (position == -1) {
            continue;
        }
        m_cueMap[row] = pCue;
        cueTable->insertRow(row);

        auto* pPositionItem = new QTableWidgetItem(cuePositionText(position, sampleRate));
        pPositionItem->setFlags(Qt::NoItemFlags);
        cueTable->setItem(row, kCueIdColumn, new QTableWidgetItem(QStringLiteral("%1").arg(row)));
        cueTable->setItem(row, kCuePositionColumn, pPositionItem);
        // Shown one higher than stored: hot cue 0 appears as 1, and the -1 that saveTrack() gives
        // the main cue appears as 0. saveTrack() subtracts the one again.
        cueTable->setItem(row,
                kCueHotCueColumn,
                new QTableWidgetItem(QString::number(pCue->getHotCue() + 1)));
        cueTable->setItem(row, kCueLabelColumn, new QTableWidgetItem(pCue->getLabel()));
        ++row;
    }
    cueTable->setSortingEnabled(true);
    cueTable->horizontalHeader()->setStretchLastSection(true);
}

void DlgTrackInfo::saveTrack() {
    if (!m_pLoadedTrack) {
        return;
    }
    // Otherwise the changed signal of the first setter would run populateFields() and overwrite
    // the fields not yet saved with the track's old values.
    disconnectTrackChanged();

    m_pLoadedTrack->setTitle(txtTrackName->text());
    m_pLoadedTrack->setArtist(txtArtist->text());
    m_pLoadedTrack->setAlbum(txtAlbum->text());
    m_pLoadedTrack->setAlbumArtist(txtAlbumArtist->text());
    m_pLoadedTrack->setGenre(txtGenre->text());
    m_pLoadedTrack->setComposer(txtComposer->text());
    m_pLoadedTrack->setGrouping(txtGrouping->text());
    m_pLoadedTrack->setYear(txtYear->text());
    m_pLoadedTrack->setTrackNumber(txtTrackNumber->text());
    m_pLoadedTrack->setComment(txtComment->toPlainText());

    if (!m_pLoadedTrack->isBpmLocked()) {
        m_pLoadedTrack->setBeats(m_pBeatsClone);
        // The track has just been handed this very object. Taking a new clone keeps later edits
        // off it, and the controls are set again to suit the beats now in the track.
        reloadTrackBeats(*m_pLoadedTrack);
    }

    // The key box reports an edit only on Return or when it loses focus, so a text still being
    // typed is taken in here before the keys are written.
    slotKeyTextChanged();
    m_pLoadedTrack->setKeys(m_keysClone);

    QSet<int> keptRows;
    // Only one cue can become the main cue: the first row with 0 in the table's present order.
    bool mainCueGiven = false;
    for (int row = 0; row < cueTable->rowCount(); ++row) {
        const QTableWidgetItem* pIdItem = cueTable->item(row, kCueIdColumn);
        const QTableWidgetItem* pHotCueItem = cueTable->item(row, kCueHotCueColumn);
        const QTableWidgetItem* pLabelItem = cueTable->item(row, kCueLabelColumn);
        if (!pIdItem || !pHotCueItem || !pLabelItem) {
            continue;
        }
        // The row number from the time of filling, not the present one, which sorting or deleting
        // may have changed.
        const int oldRow = pIdItem->data(Qt::DisplayRole).toInt();
        const CuePointer pCue = m_cueMap.value(oldRow);
        if (!pCue) {
            continue;
        }
        keptRows.insert(oldRow);

        bool ok = false;
        const int hotCue = pHotCueItem->data(Qt::DisplayRole).toString().toInt(&ok);
        if (!ok) {
            // A text that is no number stores -2, which the next load shows as -1; saving that
            // again gives -1 - 1 = -2, so the value is stable.
            pCue->setHotCue(-2);
            pCue->setType(Cue::kTypeCue);
        } else if (hotCue == 0 && !mainCueGiven) {
            pCue->setHotCue(-1);
            pCue->setType(Cue::kTypeMainCue);
            mainCueGiven = true;
        } else {
            // A typed 3 is stored as 2. A further 0 after the main cue is stored as -1 but stays
            // an ordinary cue.
            pCue->setHotCue(hotCue - 1);
            pCue->setType(Cue::kTypeCue);
        }
        pCue->setLabel(pLabelItem->data(Qt::DisplayRole).toString());
    }

    // Map entries whose row is gone belong to deleted cues. They leave the map as well as the
    // track, so another Apply does not remove them a second time.
    for (auto it = m_cueMap.begin(); it != m_cueMap.end();) {
        if (keptRows.contains(it.key())) {
            ++it;
            continue;
        }
        const CuePointer pCue = it.value();
        it = m_cueMap.erase(it);
        kLogger.info() << "Deleting cue" << pCue->getId() << pCue->getHotCue();
        m_pLoadedTrack->removeCue(pCue);
    }

    m_pLoadedTrack->setCoverInfo(m_loadedCoverInfo);

    // Connected again only after the last setter, so that later changes from elsewhere refill the
    // form once more.
    connectTrackChanged();
}

// Also runs with no track loaded, as on the first loadTrack(). The signal must be cut before the
// pointer is reset, since disconnecting needs the track.
void DlgTrackInfo::clear() {
    if (m_pLoadedTrack) {
        disconnectTrackChanged();
    }
    m_pLoadedTrack.reset();

    txtTrackName->clear();
    txtArtist->clear();
    txtAlbum->clear();
    txtAlbumArtist->clear();
    txtGenre->clear();
    txtComposer->clear();
    txtGrouping->clear();
    txtYear->clear();
    txtTrackNumber->clear();
    txtKey->clear();
    txtComment->clear();

    {
        // Blocked because this is no edit by the user; the beats copy is dropped directly below.
        const QSignalBlocker blocker(spinBpm);
        spinBpm->setValue(0.0);
    }
    m_pBeatsClone.reset();
    m_keysClone = Keys();

    txtDuration->clear();
    txtType->clear();
    txtLocation->clear();
    txtBitrate->clear();
    txtBpm->clear();
    txtReplayGain->clear();

    m_cueMap.clear();
    cueTable->clearContents();
    cueTable->setRowCount(0);

    m_loadedCoverInfo = CoverInfo();
    m_pWCoverArtLabel->setCoverArt(m_loadedCoverInfo, QPixmap());
}

void DlgTrackInfo::scaleBpm(Beats::BpmScale scale) {
    // A track without beats has no copy to scale: the buttons stay, and do
    // nothing until a BPM is set.
    if (!m_pBeatsClone) {
        return;
    }
    // The copy is scaled before the box is set. Doubling 60 makes the copy 120, and the box's slot
    // then finds 120 already there and stops. Setting the box first would give the copy 120, which
    // scaling would double again.
    m_pBeatsClone->scale(scale);
    spinBpm->setValue(m_pBeatsClone->getBpm());
}

void DlgTrackInfo::slotBpmDouble() {
    scaleBpm(Beats::ScaleDouble);
}

void DlgTrackInfo::slotBpmHalve() {
    scaleBpm(Beats::ScaleHalve);
}

void DlgTrackInfo::slotBpmTwoThirds() {
    scaleBpm(Beats::ScaleTwoThirds);
}

void DlgTrackInfo::slotBpmThreeFourth() {
    scaleBpm(Beats::ScaleThreeFourths);
}

void DlgTrackInfo::slotBpmFourThirds() {
    scaleBpm(Beats::ScaleFourThirds);
}

void DlgTrackInfo::slotBpmThreeHalves() {
    scaleBpm(Beats::ScaleThreeHalves);
}

void DlgTrackInfo::slotBpmClear() {
    spinBpm->setValue(0.0);
    // Setting the box to 0 drops the copy through its slot, but a box already at 0 sends no
    // signal, so the copy is dropped here too.
    m_pBeatsClone.reset();

    {
        const QSignalBlocker blocker(bpmConst);
        // With the signal let through, slotBpmConstChanged() would run in the middle of the
        // clearing.
        bpmConst->setChecked(true);
    }
    // If the track still has its beat map, the box stays usable: unchecking it brings the map back
    // from the track.
    bpmConst->setEnabled(m_trackHasBeatMap);
    spinBpm->setEnabled(true);
    bpmTap->setEnabled(true);
}

// Null when no track is loaded, since the grid is made from the track and its cue point; callers
// have to allow for that.
BeatsPointer DlgTrackInfo::makeConstantGrid(double bpm) const {
    if (!m_pLoadedTrack) {
        return BeatsPointer();
    }
    return BeatFactory::makeBeatGrid(*m_pLoadedTrack, bpm, m_pLoadedTrack->getCuePoint());
}

void DlgTrackInfo::slotBpmConstChanged(int state) {
    // Unchecking discards the BPM edits made in the dialog and takes the beats from the track
    // again. The loaded track still has its map as long as the constant grid has not been saved.
    if (state == Qt::Unchecked) {
        if (m_pLoadedTrack) {
            reloadTrackBeats(*m_pLoadedTrack);
        }
        return;
    }
    // The grid takes the BPM now shown. At 0 there is nothing to build from, so the copy is
    // dropped until a BPM is typed or tapped.
    if (spinBpm->value() > 0) {
        m_pBeatsClone = makeConstantGrid(spinBpm->value());
    } else {
        m_pBeatsClone.reset();
    }
    spinBpm->setEnabled(true);
    bpmTap->setEnabled(true);
}

void DlgTrackInfo::slotBpmTap(double averageLength, int numSamples) {
    Q_UNUSED(numSamples);
    // No interval has been measured yet, and the division below needs one.
    if (averageLength == 0) {
        return;
    }
    // The length is in milliseconds: 500 between taps gives 60000 / 500 = 120 BPM.
    const double averageBpm = 60.0 * 1000 / averageLength;
    // An unchanged average is not set again. The starting value of -1 matches no tempo, so the
    // first measured one goes through.
    if (averageBpm != m_dLastTapedBpm) {
        m_dLastTapedBpm = averageBpm;
        spinBpm->setValue(averageBpm);
    }
}

void DlgTrackInfo::slotSpinBpmValueChanged(double value) {
    // A BPM of 0 stands for no beats, and saving then passes a null copy to the track.
    if (value <= 0) {
        m_pBeatsClone.reset();
        return;
    }
    // The first BPM given to a track without beats creates its grid, at the value just entered.
    if (!m_pBeatsClone) {
        m_pBeatsClone = makeConstantGrid(value);
        if (!m_pBeatsClone) {
            return;
        }
    }
    if (m_pBeatsClone->getBpm() == value) {
        return;
    }
    if (m_pBeatsClone->getCapabilities() & Beats::CanSetBpm) {
        m_pBeatsClone->setBpm(value);
    }
    // Reads the BPM back from the copy, so beats that refuse a new BPM put their own value back in
    // the box. The box signals only a real change, and the comparison above ends the round once
    // both agree.
    spinBpm->setValue(m_pBeatsClone->getBpm());
}

void DlgTrackInfo::slotKeyTextChanged() {
    const QString text = txtKey->text();
    const Keys parsed =
            KeyFactory::makeBasicKeysFromText(text, tarvo::track::io::key::USER);
    // A text that gives no key is replaced by that of the key still held. An empty text is let
    // through, so that the key can be removed.
    if (parsed.getGlobalKey() == tarvo::track::io::key::INVALID && !text.isEmpty()) {
        txtKey->setText(KeyUtils::getGlobalKeyText(m_keysClone, KeyUtils::Custom));
        return;
    }
    // Only the global key is compared. Typing the same key in another notation keeps the present
    // Keys object with whatever else it holds.
    if (parsed.getGlobalKey() != m_keysClone.getGlobalKey()) {
        m_keysClone = parsed;
    }
}

void DlgTrackInfo::slotImportMetadataFromFile() {
    if (!m_pLoadedTrack) {
        return;
    }
    // Read into a track of its own, so the loaded one keeps its values until the user applies the
    // form. A null result leaves the form as it was.
    const TrackPointer pImported = SoundSourceProxy::importUncachedTrack(
            m_pLoadedTrack->getFileInfo(), m_pLoadedTrack->getSecurityToken());
    if (pImported) {
        populateFields(*pImported);
    }
}

void DlgTrackInfo::slotImportMetadataFromMusicBrainz() {
    // Tags written into the loaded track as a result come back through its changed signal and
    // updateTrackMetadata(), replacing what is in the fields.
    emit showTagFetcher(m_pLoadedTrack);
}

void DlgTrackInfo::updateTrackMetadata() {
    if (m_pLoadedTrack) {
        populateFields(*m_pLoadedTrack);
    }
}

namespace tarvo {

// Held in memory only, so the notice can appear again after a restart.
bool DlgTrackMetadataExport::s_bShownDuringThisSession = false;

void DlgTrackMetadataExport::showExportMetadataNoticeOnce() {
    if (s_bShownDuringThisSession) {
        return;
    }
    // Set before the box runs its event loop, so that a request made while
    // it is open shows no second box.
    s_bShownDuringThisSession = true;
    QMessageBox::information(nullptr,
            QCoreApplication::translate("DlgTrackMetadataExport",
                    "Export Modified Track Metadata"),
            QCoreApplication::translate("DlgTrackMetadataExport",
                    "Tarvo may wait to modify files until they are not loaded to any "
                    "decks or samplers. If you do not see changed metadata in other "
                    "programs immediately, eject the track from all decks and samplers "
                    "or shutdown Tarvo."),
            QMessageBox::Ok);
}

} // namespace tarvo
