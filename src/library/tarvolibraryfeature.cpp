/*
 * Offers the track table and its two child pages, hidden and missing tracks, as an entry of the
 * library. The constructor builds the child tree, whose items carry view names; bindLibraryWidget
 * registers the pages under the same names, and activateChild sends the chosen name through
 * switchToView. Dropped files are added through the track collection's DAO. The refresh methods
 * update the table model and whichever pages currently exist, so they also work before binding.
 */
#include "library/tarvolibraryfeature.h"

#include <QFileInfo>

#include "controllers/keyboard/keyboardeventfilter.h"
#include "library/dao/trackdao.h"
#include "library/dlghidden.h"
#include "library/dlgmissing.h"
#include "library/librarytablemodel.h"
#include "library/trackcollection.h"
#include "library/treeitem.h"
#include "sources/soundsourceproxy.h"
#include "widget/libraryview.h"
#include "widget/wlibrary.h"

// These names are keys shared by the tree items, the registered views and switchToView, so they
// stay untranslated; the tree shows separate tr() labels.
const QString TarvoLibraryFeature::kHiddenViewName = QStringLiteral("Hidden Tracks");
const QString TarvoLibraryFeature::kMissingViewName = QStringLiteral("Missing Tracks");

TarvoLibraryFeature::TarvoLibraryFeature(QObject* pParent,
        UserSettingsPointer pConfig,
        TrackCollection* pTrackCollection)
        : LibraryFeature(pParent, std::move(pConfig)),
          m_pTrackCollection(pTrackCollection),
          m_pLibraryTableModel(new LibraryTableModel(this, pTrackCollection)),
          m_icon(QStringLiteral(":/images/library/ic_library_tracks.svg")) {
    auto* pRoot = new TreeItem(this, QString(), QVariant());
    pRoot->appendChild(tr("Missing Tracks"), kMissingViewName);
    pRoot->appendChild(tr("Hidden Tracks"), kHiddenViewName);
    m_childModel.setRootItem(pRoot);
}

TarvoLibraryFeature::~TarvoLibraryFeature() = default;

QVariant TarvoLibraryFeature::title() {
    return tr("Tracks");
}

QIcon TarvoLibraryFeature::getIcon() {
    return m_icon;
}

bool TarvoLibraryFeature::dragMoveAccept(QUrl url) {
    return url.isLocalFile() && SoundSourceProxy::isFileNameSupported(url.toLocalFile());
}

// True when at least one file yielded a track. Unsupported or remote URLs are skipped without
// failing the rest: one song and one text file still give true, while an empty list gives false.
bool TarvoLibraryFeature::dropAccept(QList<QUrl> urls, QObject* pSource) {
    if (pSource) {
        // Tracks dragged out of the library are in it already.
        return false;
    }
    bool added = false;
    for (const QUrl& url : urls) {
        if (!dragMoveAccept(url)) {
            continue;
        }
        const TrackPointer pTrack = m_pTrackCollection->getTrackDAO().getOrAddTrack(
                QFileInfo(url.toLocalFile()).absoluteFilePath(), true, nullptr);
        // The track was already fetched above, so the short circuit never keeps a later file from
        // being added.
        added = added || pTrack != nullptr;
    }
    return added;
}

void TarvoLibraryFeature::setFurtherPages(LibraryView* pFirst, LibraryView* pSecond) {
    m_pFirstPage = pFirst;
    m_pSecondPage = pSecond;
}

void TarvoLibraryFeature::bindLibraryWidget(
        WLibrary* pLibraryWidget, KeyboardEventFilter* pKeyboard) {
    auto* pHidden = new DlgHidden(pLibraryWidget, m_pConfig, m_pTrackCollection);
    auto* pMissing = new DlgMissing(pLibraryWidget, m_pConfig, m_pTrackCollection);
    // The casts give both pages one common type, which the braced list needs for its element type
    // to be deduced.
    for (QWidget* pPage : {static_cast<QWidget*>(pHidden), static_cast<QWidget*>(pMissing)}) {
        if (pKeyboard) {
            pPage->installEventFilter(pKeyboard);
        }
    }
    connect(pHidden, &DlgHidden::trackSelected, this, &TarvoLibraryFeature::trackSelected);
    connect(pMissing, &DlgMissing::trackSelected, this, &TarvoLibraryFeature::trackSelected);
    pLibraryWidget->registerView(kHiddenViewName, pHidden);
    pLibraryWidget->registerView(kMissingViewName, pMissing);
    setFurtherPages(pHidden, pMissing);
    // The pages go with their pane, which may go first.
    LibraryView* const pHiddenView = pHidden;
    // The pointers are converted while the pages are whole. When destroyed is emitted, only the
    // QObject part is left, so the handlers just compare the stored address and do not use the
    // page.
    LibraryView* const pMissingView = pMissing;
    // The comparison matters when another library widget has been bound since: the fields then
    // hold the newer pages, and the end of an older page must not clear them. With this as the
    // context object, the handler is also disconnected once the feature is gone.
    connect(pHidden, &QObject::destroyed, this, [this, pHiddenView] {
        if (m_pFirstPage == pHiddenView) {
            m_pFirstPage = nullptr;
        }
    });
    connect(pMissing, &QObject::destroyed, this, [this, pMissingView] {
        if (m_pSecondPage == pMissingView) {
            m_pSecondPage = nullptr;
        }
    });
}

void TarvoLibraryFeature::activateChild(const QModelIndex& index) {
    // An invalid index has a null internal pointer, so reading it before the check does no harm;
    // nothing is dereferenced until both are tested.
    const auto* pItem = static_cast<const TreeItem*>(index.internalPointer());
    if (!index.isValid() || !pItem) {
        return;
    }
    const QString view = pItem->getData().toString();
    // Items with other data, such as the root with its empty QVariant, switch nothing.
    if (view == kHiddenViewName || view == kMissingViewName) {
        emit switchToView(view);
        emit enableCoverArtDisplay(true);
    }
}

void TarvoLibraryFeature::activate() {
    emit showTrackModel(m_pLibraryTableModel);
    emit enableCoverArtDisplay(true);
}

// Differs from refreshLibraryModels only in the table model, where it calls refresh() instead of
// select(); the pages are reactivated directly in both.
void TarvoLibraryFeature::refreshLibraryModelsInBackground() {
    if (m_pLibraryTableModel) {
        m_pLibraryTableModel->refresh();
    }
    // Null until bindLibraryWidget has run, and again after the page was destroyed.
    if (m_pFirstPage) {
        m_pFirstPage->activateView();
    }
    if (m_pSecondPage) {
        m_pSecondPage->activateView();
    }
}

// Calls select() on the table model itself; a change to how the pages are updated belongs in both
// refresh methods.
void TarvoLibraryFeature::refreshLibraryModels() {
    if (m_pLibraryTableModel) {
        m_pLibraryTableModel->select();
    }
    if (m_pFirstPage) {
        m_pFirstPage->activateView();
    }
    if (m_pSecondPage) {
        m_pSecondPage->activateView();
    }
}
