#pragma once

#include <QFileInfo>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>

#include "preferences/usersettings.h"
#include "track/trackpointer.h"

class QDrag;
class QDragEnterEvent;
class QDropEvent;
class QMimeData;
class QWidget;
class TrackDropTarget;

// Whether a drag may be dropped onto a player's widget, which files it
// carries, and the drags that widgets start. A drag carries the file URLs
// and, as plain text, the source identifier of the widget that started it
// (its group), so that nothing is dropped back onto the same group.
// GUI thread only.
class DragAndDropHelper final {
  public:
    using FilesFromUrls = std::function<QList<QFileInfo>(
            const QList<QUrl>& urls, bool firstOnly, bool acceptPlaylists)>;

    // The existing files (not folders) that a sound source reads, named by the URLs in
    // order (a URL without a local path by its text); with acceptPlaylists
    // an M3U, M3U8 or PLS file contributes its entries instead, and with
    // firstOnly the list ends after the first URL that yielded a file.
    // Duplicates stay.
    static QList<QFileInfo> filesFromUrls(
            const QList<QUrl>& urls, bool firstOnly, bool acceptPlaylists);
    // Tests put a resolver of their own in the place of the rules above
    // (an empty one restores them); returns the previous one.
    static FilesFromUrls setFilesFromUrls(FilesFromUrls resolver);

    // Reads the group's "play" control.
    static bool mayLoadIntoPlayer(const QString& group, UserSettingsPointer pConfig);
    // A preview deck or a stopped player always may; a playing one only
    // when "[Controls]" "AllowTrackLoadToPlayingDeck" is a non-zero integer.
    static bool mayLoadIntoPlayer(
            const QString& group, bool playing, UserSettingsPointer pConfig);

    // Empty without URLs or when the data's text is sourceIdentifier.
    static QList<QFileInfo> dropEventFiles(const QMimeData& mimeData,
            const QString& sourceIdentifier,
            bool firstOnly,
            bool acceptPlaylists);

    static void handleTrackDragEnterEvent(
            QDragEnterEvent* pEvent, const QString& group, UserSettingsPointer pConfig);
    // Emits the target's trackDropped with the first dropped file; false
    // when the drop was refused.
    static bool handleTrackDrop(QDropEvent* pEvent,
            TrackDropTarget& target,
            const QString& group,
            UserSettingsPointer pConfig);

    // The drags that the start functions run, built but not run: owned by
    // the source, with the URLs, the source identifier as text and the
    // library drag pixmap. Null for an empty list or a null track.
    static QDrag* createTrackDrag(
            const TrackPointer& pTrack, QWidget* pSource, const QString& sourceIdentifier);
    static QDrag* createUrlDrag(
            const QList<QUrl>& urls, QWidget* pSource, const QString& sourceIdentifier);

    // Run the drag with the copy action and return when it ends; null when
    // nothing was dragged.
    static QDrag* startTrackDrag(
            TrackPointer pTrack, QWidget* pSource, QString sourceIdentifier);
    static QDrag* startUrlDrag(
            const QList<QUrl>& urls, QWidget* pSource, QString sourceIdentifier);
};
