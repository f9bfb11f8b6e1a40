#pragma once

#include <QDialog>
#include <QHash>
#include <QPixmap>

#include "ui_dlgtrackinfo.h"
#include "track/beats.h"
#include "track/coverinfo.h"
#include "track/cue.h"
#include "track/keys.h"
#include "track/trackpointer.h"

class QObject;
class TapFilter;
class WCoverArtLabel;

// The track editor: edits one track's text metadata, BPM and beat grid,
// key, cues and cover on copies, and writes them all back in one step on
// Apply or OK. Next, Previous and Cancel never write. GUI thread only.
class DlgTrackInfo : public QDialog, public Ui::DlgTrackInfo {
    Q_OBJECT
  public:
    explicit DlgTrackInfo(QWidget* pParent = nullptr);
    ~DlgTrackInfo() override;

  signals:
    void next();
    void previous();
    // The owner opens the tag fetcher on it.
    void showTagFetcher(TrackPointer pTrack);

  public slots:
    // Drops unsaved edits of the track shown before.
    void loadTrack(TrackPointer pTrack);

  private slots:
    void slotNext();
    void slotPrev();
    void OK();
    void apply();
    void cancel();
    void trackUpdated();

    void cueActivate();
    void cueDelete();

    void slotBpmDouble();
    void slotBpmHalve();
    void slotBpmTwoThirds();
    void slotBpmThreeFourth();
    void slotBpmFourThirds();
    void slotBpmThreeHalves();
    void slotBpmClear();
    void slotBpmConstChanged(int state);
    void slotBpmTap(double averageLength, int numSamples);
    void slotSpinBpmValueChanged(double value);

    void slotKeyTextChanged();

    void slotImportMetadataFromFile();
    void slotImportMetadataFromMusicBrainz();

    void updateTrackMetadata();
    void slotOpenInFileBrowser();

    void slotCoverFound(const QObject* pRequestor, CoverInfoRelative info, QPixmap pixmap,
            bool fromCache);
    void slotCoverInfoSelected(CoverInfoRelative coverInfo);
    void slotReloadCoverArt();

  private:
    void populateFields(const Track& track);
    void reloadTrackBeats(const Track& track);
    void populateCues(TrackPointer pTrack);
    void saveTrack();
    void clear();
    void scaleBpm(Beats::BpmScale scale);
    BeatsPointer makeConstantGrid(double bpm) const;
    void requestShownCover();
    void connectTrackChanged();
    void disconnectTrackChanged();

    QHash<int, CuePointer> m_cueMap;
    TrackPointer m_pLoadedTrack;
    BeatsPointer m_pBeatsClone;
    Keys m_keysClone;
    bool m_trackHasBeatMap;
    TapFilter* m_pTapFilter;
    double m_dLastTapedBpm;
    CoverInfo m_loadedCoverInfo;
    WCoverArtLabel* m_pWCoverArtLabel;
};

namespace tarvo {

// Only the notice is used; the class is never instantiated.
class DlgTrackMetadataExport {
  public:
    DlgTrackMetadataExport() = delete;

    // An information box, the first time in a run; later calls do nothing.
    static void showExportMetadataNoticeOnce();

  private:
    static bool s_bShownDuringThisSession;
};

} // namespace tarvo
