#pragma once

#include <QIcon>
#include <QList>
#include <QPointer>

#include "library/libraryfeature.h"
#include "track/trackid.h"
#include "util/db/dbconnectionpool.h"

class AnalyzerQueue;
class DlgAnalysis;
class TrackCollection;

// The sidebar entry that runs batch analysis: it owns a queue while a
// batch runs, shows the progress in its title and puts the user's
// BPM-detection setting back when the queue has run dry. GUI thread.
class AnalysisFeature : public LibraryFeature {
    Q_OBJECT
  public:
    static const QString kViewName;

    AnalysisFeature(QObject* pParent,
            UserSettingsPointer pConfig,
            DbConnectionPoolPtr pDbConnectionPool,
            TrackCollection* pTrackCollection);
    ~AnalysisFeature() override;

    QVariant title() override;
    QIcon getIcon() override;
    QAbstractItemModel* getChildModel() override {
        return nullptr;
    }
    bool hasTrackTable() override {
        return true;
    }
    void bindLibraryWidget(WLibrary* pLibraryWidget, KeyboardEventFilter* pKeyboard) override;

    void reloadAnalysisView();
    void showProgressInTitle(int current, int total);
    // 0 with waveform generation, 1 without.
    int analyzerQueueMode() const;

    // Null until a library pane was bound.
    DlgAnalysis* analysisView() const;
    bool isAnalysisRunning() const {
        return m_pAnalyzerQueue != nullptr;
    }

  signals:
    void analysisActive(bool bActive);
    void trackAnalysisStarted(int size);

  public slots:
    void activate() override;
    void analyzeTracks(QList<TrackId> trackIds);

  private slots:
    void slotProgressUpdate(int num_left);
    void stopAnalysis();
    void cleanupAnalyzer();

  private:
    // Puts the saved BPM setting back and lets the queue go.
    void releaseQueue();

    DbConnectionPoolPtr m_pDbConnectionPool;
    TrackCollection* const m_pTrackCollection;
    AnalyzerQueue* m_pAnalyzerQueue = nullptr;
    int m_savedBpmDetectionEnabled = 0;
    QVariant m_title;
    const QString m_titleName;
    QPointer<DlgAnalysis> m_pAnalysisView;
    QIcon m_icon;
};
