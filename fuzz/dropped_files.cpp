// What a drag and drop brings: the URLs of the drop and the playlist files
// they may name. The first byte holds the flags (bit 0: first file only,
// bit 1: playlists allowed); then one URL a line up to a line "--", where
// "$DIR" stands for a private folder; the rest (with "$DIR" too) is the
// text of the playlists "$DIR/list.m3u", "$DIR/list.M3U8" and
// "$DIR/list.pls". The folder also holds the files "a.wav", "b.mp3" and
// "c.txt" and a folder "d.flac". Every file found must be a file that is
// supported, the same drop must give the same files, and the first file
// alone must start the list of all of them.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdlib>

#include "fuzzsupport.h"
#include "sources/soundsourceproxy.h"
#include "widget/draganddrophelper.h"

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialize();
    if (size < 1) {
        return 0;
    }
    const bool firstOnly = (data[0] & 1) != 0;
    const bool acceptPlaylists = (data[0] & 2) != 0;
    QByteArray bytes = fuzz::toByteArray(data + 1, size - 1);

    QTemporaryDir folder;
    if (!folder.isValid()) {
        return 0;
    }
    const QDir dir(folder.path());
    for (const char* name : {"a.wav", "b.mp3", "c.txt"}) {
        if (!writeFile(dir.filePath(QString::fromLatin1(name)), QByteArray())) {
            return 0;
        }
    }
    dir.mkdir(QStringLiteral("d.flac"));

    QList<QUrl> urls;
    while (!bytes.isEmpty()) {
        const QByteArray line = fuzz::takeLine(&bytes);
        if (line == "--\n" || line == "--") {
            break;
        }
        QString text = QString::fromUtf8(line);
        if (text.endsWith(QLatin1Char('\n'))) {
            text.chop(1);
        }
        urls.append(QUrl(text.replace(QStringLiteral("$DIR"), folder.path())));
    }
    bytes.replace("$DIR", folder.path().toUtf8());
    for (const char* name : {"list.m3u", "list.M3U8", "list.pls"}) {
        if (!writeFile(dir.filePath(QString::fromLatin1(name)), bytes)) {
            return 0;
        }
    }

    const QList<QFileInfo> files = DragAndDropHelper::filesFromUrls(urls, false, acceptPlaylists);
    for (const QFileInfo& file : files) {
        if (!file.isFile() || !SoundSourceProxy::isFileSupported(file)) {
            abort();
        }
    }
    if (DragAndDropHelper::filesFromUrls(urls, false, acceptPlaylists) != files) {
        abort();
    }
    const QList<QFileInfo> first = DragAndDropHelper::filesFromUrls(urls, true, acceptPlaylists);
    if (first.size() > files.size() || files.mid(0, first.size()) != first ||
            (first.isEmpty() != files.isEmpty())) {
        abort();
    }
    DragAndDropHelper::filesFromUrls(urls, firstOnly, !acceptPlaylists);
    return 0;
}
