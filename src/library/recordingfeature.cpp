/*
 * Adds the recording pane to library widgets and brings it up when the sidebar entry is activated.
 * bindLibraryWidget() creates a pane for each widget and connects it both ways: requests of the
 * feature go to the pane, and track loads and search changes come back as signals of the feature.
 * activate() works through signals alone, so a pane has to be bound beforehand to receive them.
 */
#include "library/recordingfeature.h"

#include "controllers/keyboard/keyboardeventfilter.h"
#include "widget/wlibrary.h"

// Serves as the key of the view: registerView() and switchToView() have to use the same name.
const QString RecordingFeature::kViewName = QStringLiteral("Recording");

RecordingFeature::RecordingFeature(QObject* pParent,
        UserSettingsPointer pConfig,
        TrackCollection* pTrackCollection,
        RecordingManager* pRecordingManager,
        BrowseModelFactory makeBrowseModel)
        : LibraryFeature(pParent, std::move(pConfig)),
          m_pTrackCollection(pTrackCollection),
          m_pRecordingManager(pRecordingManager),
          m_makeBrowseModel(std::move(makeBrowseModel)),
          m_icon(QStringLiteral(":/images/library/ic_library_recordings.svg")) {
}

RecordingFeature::~RecordingFeature() = default;

QVariant RecordingFeature::title() {
    return tr("Recordings");
}

QIcon RecordingFeature::getIcon() {
    return m_icon;
}

void RecordingFeature::bindLibraryWidget(
        WLibrary* pLibraryWidget, KeyboardEventFilter* pKeyboard) {
    // The pane is the browse model's parent, so both go together.
    auto* pView = new DlgRecording(pLibraryWidget,
            m_pConfig,
            m_pTrackCollection,
            m_pRecordingManager);
    // The factory may be empty, and calling an empty std::function throws.
    if (m_makeBrowseModel) {
        pView->setBrowseModel(m_makeBrowseModel(pView));
    }
    if (pKeyboard) {
        pView->installEventFilter(pKeyboard);
    }
    connect(this, &RecordingFeature::refreshBrowseModel, pView, &DlgRecording::refreshBrowseModel);
    connect(this, &RecordingFeature::requestRestoreSearch, pView, &DlgRecording::slotRestoreSearch);
    connect(pView, &DlgRecording::restoreSearch, this, &RecordingFeature::restoreSearch);
    connect(pView, &DlgRecording::loadTrack, this, &RecordingFeature::loadTrack);
    connect(pView,
            &DlgRecording::loadTrackToPlayer,
            this,
            [this](TrackPointer pTrack, QString group, bool play) {
                emit loadTrackToPlayer(pTrack, group, play);
            });
    pLibraryWidget->registerView(kViewName, pView);
    // A later bind replaces this pointer, but earlier panes stay connected and keep receiving the
    // feature's signals.
    m_pRecordingView = pView;
}

void RecordingFeature::activate() {
    // The file list is refreshed before the switch, and the search is restored once the pane has
    // been asked for.
    emit refreshBrowseModel();
    emit switchToView(kViewName);
    emit requestRestoreSearch();
    emit enableCoverArtDisplay(false);
}
