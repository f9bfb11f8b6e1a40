/*
 * Decides whether dragged files may be loaded into a player's group, picks those files out of the
 * mime data and builds the drags that widgets start. Drag enter and drop make the same checks in
 * the same order: whether the group may be loaded, then the supported files, then an audio file
 * that is recognised but not decoded. An outgoing drag carries its source identifier as text, and
 * an incoming one is compared with the receiving group, which keeps a track from landing where it
 * came from. The only shared state is the replaceable resolver, which filesFromUrls asks before it
 * applies its own rules.
 */
#include "widget/draganddrophelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPixmap>
#include <QWidget>
#include <memory>

#include "control/controlobject.h"
#include "library/parserm3u.h"
#include "library/parserpls.h"
#include "mixer/basetrackplayer.h"
#include "mixer/playermanager.h"
#include "sources/soundsourceproxy.h"
#include "track/track.h"
#include "util/logger.h"
#include "util/sandbox.h"
#include "widget/trackdroptarget.h"

namespace {

const tarvo::Logger kLogger("DragAndDropHelper");

const ConfigKey kAllowTrackLoadToPlayingDeck(
        QStringLiteral("[Controls]"), QStringLiteral("AllowTrackLoadToPlayingDeck"));

DragAndDropHelper::FilesFromUrls& resolver() {
    // Built on the first call and handed out by reference, so that setFilesFromUrls can exchange
    // the content in place.
    static DragAndDropHelper::FilesFromUrls s_resolver;
    return s_resolver;
}

// Keeps access to the file and appends it when it exists and a sound
// source reads it; a folder that carries a track's name is no file.
void addFileIfSupported(const QString& path, QList<QFileInfo>* pFiles) {
    const QFileInfo file(path);
    // Requested before the support check and for a folder as well, so a path can get a request
    // here and still not be appended.
    Sandbox::createSecurityToken(file.absoluteFilePath(), file.isDir());
    if (file.isFile() && SoundSourceProxy::isFileSupported(file)) {
        pFiles->append(file);
    }
}

// The first dropped file whose audio is not decoded, so that its drop can
// say so; none (an empty path) when the drag carries a decoded file or
// none of that kind.
QString undecodedAudioFile(const QMimeData& mimeData, const QString& sourceIdentifier) {
    // The same refusal as in dropEventFiles, so a drag from this group is not reported as a failed
    // load either.
    if (!mimeData.hasUrls() || (mimeData.hasText() && mimeData.text() == sourceIdentifier)) {
        return QString();
    }
    for (const QUrl& url : mimeData.urls()) {
        const QString path = url.toLocalFile();
        // The name is tested first and the disk only for a match; isFile() then drops missing
        // files and folders. Both callers get here only after dropEventFiles found nothing, so a
        // drag with a decoded file is loaded and not reported.
        if (!path.isEmpty() && SoundSourceProxy::isFileNameOfUndecodedAudio(path) &&
                QFileInfo(path).isFile()) {
            return QFileInfo(path).absoluteFilePath();
        }
    }
    return QString();
}

} // namespace

QList<QFileInfo> DragAndDropHelper::filesFromUrls(
        const QList<QUrl>& urls, bool firstOnly, bool acceptPlaylists) {
    const FilesFromUrls& resolve = resolver();
    // An empty std::function tests false. A resolver that is set replaces everything below,
    // including the playlist and firstOnly handling.
    if (resolve) {
        return resolve(urls, firstOnly, acceptPlaylists);
    }
    QList<QFileInfo> files;
    for (const QUrl& url : urls) {
        QString candidate = url.toLocalFile();
        // A URL without the file scheme has no local path. One made from the bare text
        // "/music/a.mp3" gives that text through toString(), which then works as a path.
        if (candidate.isEmpty()) {
            candidate = url.toString();
        }
        if (candidate.isEmpty()) {
            continue;
        }
        std::unique_ptr<Parser> pParser;
        // Without acceptPlaylists the parser stays null, and a playlist file has to pass the
        // support check like any other file.
        if (acceptPlaylists) {
            if (candidate.endsWith(QLatin1String(".m3u"), Qt::CaseInsensitive) ||
                    candidate.endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive)) {
                pParser = std::make_unique<ParserM3u>();
            } else if (candidate.endsWith(QLatin1String(".pls"), Qt::CaseInsensitive)) {
                pParser = std::make_unique<ParserPls>();
            }
        }
        if (pParser) {
            // The entries are checked one by one, so a playlist can add many files, some or none.
            for (const QString& location : pParser->parse(candidate)) {
                addFileIfSupported(location, &files);
            }
        } else {
            addFileIfSupported(candidate, &files);
        }
        // Tested after a whole URL, not after each file: a first playlist with three supported
        // entries gives three files even with firstOnly. A URL that yielded nothing does not end
        // the search.
        if (firstOnly && !files.isEmpty()) {
            break;
        }
    }
    return files;
}

DragAndDropHelper::FilesFromUrls DragAndDropHelper::setFilesFromUrls(FilesFromUrls resolve) {
    // The old resolver is moved out before the new one is moved in. The moved-from function has no
    // specified content, so the assignment on the next line must follow.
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
    // Asked before the play state, so a preview deck can be loaded while it plays.
    if (PlayerManager::isPreviewDeckGroup(group)) {
        return true;
    }
    if (!playing) {
        return true;
    }
    // Without settings the preference counts as off, and a playing deck is not replaced.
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
    // A track dragged from "[Channel1]" carries that text, so "[Channel1]" gets an empty list
    // while "[Channel2]" gets the file.
    if (!mimeData.hasUrls() || (mimeData.hasText() && mimeData.text() == sourceIdentifier)) {
        return {};
    }
    return filesFromUrls(mimeData.urls(), firstOnly, acceptPlaylists);
}

void DragAndDropHelper::handleTrackDragEnterEvent(
        QDragEnterEvent* pEvent, const QString& group, UserSettingsPointer pConfig) {
    // A file that cannot be loaded is taken too, so that the drop can tell
    // the user why.
    if (mayLoadIntoPlayer(group, pConfig) &&
            (!dropEventFiles(*pEvent->mimeData(), group, true, false).isEmpty() ||
                    !undecodedAudioFile(*pEvent->mimeData(), group).isEmpty())) {
        // Qt sends the drop only to a widget that accepted the drag, so this condition has to let
        // through each case that handleTrackDrop wants to handle.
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
    // Asked again because the player may have started between drag enter and drop.
    if (!mayLoadIntoPlayer(group, pConfig)) {
        pEvent->ignore();
        return false;
    }
    // The same arguments as on drag enter: one file is enough and playlists are not expanded.
    const QList<QFileInfo> files = dropEventFiles(*pEvent->mimeData(), group, true, false);
    if (files.isEmpty()) {
        const QString undecoded = undecodedAudioFile(*pEvent->mimeData(), group);
        if (undecoded.isEmpty()) {
            pEvent->ignore();
            return false;
        }
        // The drop counts as taken because the user gets an answer, but the result is still false
        // since no track reaches the target.
        pEvent->accept();
        BaseTrackPlayer::showLoadFailedBox(
                QCoreApplication::translate("DragAndDropHelper",
                        "The file '%1' could not be loaded: %2")
                        .arg(QDir::toNativeSeparators(undecoded),
                                SoundSourceProxy::unreadableFileReason(QFileInfo(undecoded))));
        return false;
    }
    pEvent->accept();
    // The list is not empty here, which first() requires.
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
    // Made without a parent because setMimeData() below hands it to the drag, which then owns it.
    auto* pMimeData = new QMimeData();
    pMimeData->setUrls(urls);
    // This text is what dropEventFiles compares with the receiving group.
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
        // Blocks until the drag ends, while events go on being handled. The resulting drop action
        // is not passed on; the caller only learns whether there was a drag.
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
