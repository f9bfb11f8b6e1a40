#pragma once

#include <QIcon>
#include <QModelIndex>
#include <functional>

#include "library/dlgrecording.h"
#include "library/libraryfeature.h"

class RecordingManager;
class TrackCollection;

// The sidebar entry of the recording pane, which it registers in every
// library pane it is bound to. GUI thread.
class RecordingFeature : public LibraryFeature {
    Q_OBJECT
  public:
    static const QString kViewName;

    // Makes the file browser's model for one pane; the pane owns what it
    // is handed through the model's parent.
    using BrowseModelFactory = std::function<RecordingBrowseModel(QObject* pParent)>;

    RecordingFeature(QObject* pParent,
            UserSettingsPointer pConfig,
            TrackCollection* pTrackCollection,
            RecordingManager* pRecordingManager,
            BrowseModelFactory makeBrowseModel);
    ~RecordingFeature() override;

    QVariant title() override;
    QIcon getIcon() override;
    void bindLibraryWidget(WLibrary* pLibraryWidget, KeyboardEventFilter* pKeyboard) override;
    QAbstractItemModel* getChildModel() override {
        return nullptr;
    }

    // The pane made by the last bind; null before.
    DlgRecording* recordingView() const {
        return m_pRecordingView;
    }

  signals:
    void setRootIndex(const QModelIndex&);
    void requestRestoreSearch();
    void refreshBrowseModel();

  public slots:
    void activate() override;

  private:
    TrackCollection* const m_pTrackCollection;
    RecordingManager* const m_pRecordingManager;
    const BrowseModelFactory m_makeBrowseModel;
    DlgRecording* m_pRecordingView = nullptr;
    const QIcon m_icon;
};
