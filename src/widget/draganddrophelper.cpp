#include "widget/draganddrophelper.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPixmap>
#include <QWidget>

#include "control/controlobject.h"
#include "mixer/playermanager.h"
#include "track/track.h"
#include "util/logger.h"
#include "widget/trackdroptarget.h"

namespace {

const tarvo::Logger kLogger("DragAndDropHelper");

const ConfigKey kAllowTrackLoadToPlayingDeck(
        QStringLiteral("[Controls]"), QStringLiteral("AllowTrackLoadToPlayingDeck"));

DragAndDropHelper::FilesFromUrls& resolver() {
    static DragAndDropHelper::FilesFromUrls s_resolver;
    return s_resolver;
}

} // namespace

QList<QFileInfo> DragAndDropHelper::filesFromUrls(
        const QList<QUrl>& urls, bool firstOnly, bool acceptPlaylists) {
    const FilesFromUrls& resolve = resolver();
    if (!resolve) {
        return {};
    }
    return resolve(urls, firstOnly, acceptPlaylists);
}

DragAndDropHelper::FilesFromUrls DragAndDropHelper::setFilesFromUrls(FilesFromUrls resolve) {
    FilesFromUrls previous = std::move(resolver());
    resolver() = std::move(resolve);
    return previous;
}

bool DragAndDropHelper::mayLoadIntoPlayer(const QString& group, UserSettingsPointer pConfig) {
    const bool playing = ControlObject::get(ConfigKey(group, QStringLiteral("play"))) > 0.0;
    return mayLoadIntoPlayer(group, playing, pConfig);
}

bool DragAndDropHelper::mayLoadIntoPlayer(
        const QString& group, bool playing, UserSettingsPointer pConfig) {
    if (PlayerManager::isPreviewDeckGroup(group)) {
        return true;
    }
    if (!playing) {
        return true;
    }
    if (!pConfig) {
        return false;
    }
    // Not a number reads as 0.
    return pConfig->getValueString(kAllowTrackLoadToPlayingDeck).toInt() != 0;
}

QList<QFileInfo> DragAndDropHelper::dropEventFiles(const QMimeData& mimeData,
        const QString& sourceIdentifier,
        bool firstOnly,
        bool acceptPlaylists) {
    kLogger.debug() << "dropEventFiles()" << mimeData.hasUrls() << mimeData.urls();
    kLogger.debug() << "mimeData.hasText()" << mimeData.hasText() << mimeData.text();
    if (!mimeData.hasUrls() || (mimeData.hasText() && mimeData.text() == sourceIdentifier)) {
        return {};
    }
    return filesFromUrls(mimeData.urls(), firstOnly, acceptPlaylists);
}

void DragAndDropHelper::handleTrackDragEnterEvent(
        QDragEnterEvent* pEvent, const QString& group, UserSettingsPointer pConfig) {
    if (mayLoadIntoPlayer(group, pConfig) &&
            !dropEventFiles(*pEvent->mimeData(), group, true, false).isEmpty()) {
        pEvent->acceptProposedAction();
        return;
    }
    kLogger.debug() << "Ignoring drag enter event, loading not allowed";
    pEvent->ignore();
}

bool DragAndDropHelper::handleTrackDrop(QDropEvent* pEvent,
        TrackDropTarget& target,
        const QString& group,
        UserSettingsPointer pConfig) {
    if (!mayLoadIntoPlayer(group, pConfig)) {
        pEvent->ignore();
        return false;
    }
    const QList<QFileInfo> files = dropEventFiles(*pEvent->mimeData(), group, true, false);
    if (files.isEmpty()) {
        pEvent->ignore();
        return false;
    }
    pEvent->accept();
    target.trackDropped(files.first().absoluteFilePath(), group);
    return true;
}

QDrag* DragAndDropHelper::createTrackDrag(
        const TrackPointer& pTrack, QWidget* pSource, const QString& sourceIdentifier) {
    if (!pTrack) {
        return nullptr;
    }
    return createUrlDrag({QUrl::fromLocalFile(pTrack->getLocation())}, pSource, sourceIdentifier);
}

QDrag* DragAndDropHelper::createUrlDrag(
        const QList<QUrl>& urls, QWidget* pSource, const QString& sourceIdentifier) {
    if (urls.isEmpty()) {
        return nullptr;
    }
    auto* pMimeData = new QMimeData();
    pMimeData->setUrls(urls);
    pMimeData->setText(sourceIdentifier);
    auto* pDrag = new QDrag(pSource);
    pDrag->setMimeData(pMimeData);
    pDrag->setPixmap(QPixmap(QStringLiteral(":/images/library/ic_library_drag_and_drop.svg")));
    return pDrag;
}

QDrag* DragAndDropHelper::startTrackDrag(
        TrackPointer pTrack, QWidget* pSource, QString sourceIdentifier) {
    QDrag* pDrag = createTrackDrag(pTrack, pSource, sourceIdentifier);
    if (pDrag) {
        pDrag->exec(Qt::CopyAction);
    }
    return pDrag;
}

QDrag* DragAndDropHelper::startUrlDrag(
        const QList<QUrl>& urls, QWidget* pSource, QString sourceIdentifier) {
    QDrag* pDrag = createUrlDrag(urls, pSource, sourceIdentifier);
    if (pDrag) {
        pDrag->exec(Qt::CopyAction);
    }
    return pDrag;
}
