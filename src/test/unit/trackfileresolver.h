/*
 * Replaces the static URL-to-file hook of DragAndDropHelper with a lambda that logs its arguments
 * and then resolves the URLs by suffix alone, so a test can see both what was asked for and what
 * came back. The constructor keeps the hook it displaced and the destructor puts it back, so
 * nested instances must end in the reverse order of their construction.
 */
#pragma once

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QUrl>
#include <vector>

#include "widget/draganddrophelper.h"

// Resolves URLs as the library does for these tests: local files ending in
// ".ogg" or ".mp3" are tracks; with playlists allowed an ".m3u" file gives
// the tracks it lists, one path a line. Installed while it lives; records
// every call.
class TrackFileResolver {
  public:
    struct Call {
        QList<QUrl> urls;
        bool firstOnly;
        bool acceptPlaylists;
    };

    TrackFileResolver() {
        m_previous = DragAndDropHelper::setFilesFromUrls(
                [this](const QList<QUrl>& urls, bool firstOnly, bool acceptPlaylists) {
                    m_calls.push_back({urls, firstOnly, acceptPlaylists});
                    return resolve(urls, firstOnly, acceptPlaylists);
                });
    }
    // The installed lambda holds this, so the object must not change its address. Deleting the
    // copies also leaves the class without implicit moves.
    TrackFileResolver(const TrackFileResolver&) = delete;
    TrackFileResolver& operator=(const TrackFileResolver&) = delete;
    ~TrackFileResolver() {
        DragAndDropHelper::setFilesFromUrls(std::move(m_previous));
    }

    const std::vector<Call>& calls() const {
        return m_calls;
    }

  private:
    static bool isTrack(const QFileInfo& file) {
        return file.suffix() == QStringLiteral("ogg") || file.suffix() == QStringLiteral("mp3");
    }
    static QList<QFileInfo> resolve(
            const QList<QUrl>& urls, bool firstOnly, bool acceptPlaylists) {
        QList<QFileInfo> files;
        for (const QUrl& url : urls) {
            const QFileInfo file(url.toLocalFile());
            if (isTrack(file)) {
                files.append(file);
            } else if (acceptPlaylists && file.suffix() == QStringLiteral("m3u")) {
                QFile playlist(file.filePath());
                if (playlist.open(QIODevice::ReadOnly)) {
                    for (const QByteArray& line : playlist.readAll().split('\n')) {
                        // Trimming drops the '\r' of a CRLF line. An empty line has no suffix, so
                        // it is skipped.
                        const QFileInfo entry(QString::fromUtf8(line.trimmed()));
                        if (isTrack(entry)) {
                            files.append(entry);
                        }
                    }
                }
            }
            // Tested after a whole URL: with firstOnly a playlist of three tracks still gives
            // three files, and a URL without tracks does not end the search.
            if (firstOnly && !files.isEmpty()) {
                break;
            }
        }
        return files;
    }

    DragAndDropHelper::FilesFromUrls m_previous;
    std::vector<Call> m_calls;
};
