#include "library/tarvolibraryfeature.h"

#include <QFileInfo>

#include "library/dao/trackdao.h"
#include "library/librarytablemodel.h"
#include "library/trackcollection.h"
#include "sources/soundsourceproxy.h"
#include "widget/libraryview.h"

TarvoLibraryFeature::TarvoLibraryFeature(QObject* pParent,
        UserSettingsPointer pConfig,
        TrackCollection* pTrackCollection)
        : LibraryFeature(pParent, std::move(pConfig)),
          m_pTrackCollection(pTrackCollection),
          m_pLibraryTableModel(new LibraryTableModel(this, pTrackCollection)),
          m_icon(QStringLiteral(":/images/library/ic_library_tracks.svg")) {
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
        added = added || pTrack != nullptr;
    }
    return added;
}

void TarvoLibraryFeature::setFurtherPages(LibraryView* pFirst, LibraryView* pSecond) {
    m_pFirstPage = pFirst;
    m_pSecondPage = pSecond;
}

void TarvoLibraryFeature::activate() {
    emit showTrackModel(m_pLibraryTableModel);
    emit enableCoverArtDisplay(true);
}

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
