// Rhythmbox databases and playlist files. The bytes up to a line "%%"
// are the database, the rest the playlists; both are imported into an
// in-memory library database. Every stored playlist must appear once in
// the tree with its id, every stored item must name a stored track, and a
// broken database keeps nothing.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdlib>

#include "fuzzsupport.h"
#include "importdatabase.h"
#include "library/rhythmbox/rhythmboximporter.h"
#include "library/treeitem.h"

namespace {

const QString kConnectionName = QStringLiteral("fuzz-rhythmbox");

int countOf(const QSqlDatabase& database, const QString& statement) {
    QSqlQuery query(database);
    query.exec(statement);
    return query.next() ? query.value(0).toInt() : -1;
}

void check(const QSqlDatabase& database, const TreeItem* pRoot) {
    if (!pRoot) {
        if (countOf(database, "SELECT COUNT(*) FROM rhythmbox_library") != 0) {
            abort();
        }
        return;
    }
    QList<int> stored;
    QSqlQuery query(database);
    query.exec(QStringLiteral("SELECT id FROM rhythmbox_playlists ORDER BY id"));
    while (query.next()) {
        stored.append(query.value(0).toInt());
    }
    QList<int> shown;
    for (const TreeItem* pChild : pRoot->children()) {
        shown.append(pChild->getData().toInt());
    }
    if (stored != shown) {
        abort();
    }
    if (countOf(database, "SELECT COUNT(*) FROM rhythmbox_playlist_tracks WHERE track_id NOT "
                          "IN (SELECT id FROM rhythmbox_library)") != 0) {
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialize();
    const QByteArray bytes = fuzz::toByteArray(data, size);
    const int split = bytes.indexOf("\n%%\n");
    const QByteArray tracks = split < 0 ? bytes : bytes.left(split + 1);
    const QByteArray playlists = split < 0 ? QByteArray() : bytes.mid(split + 4);
    const fuzz::TemporaryInputFile databaseFile(
            reinterpret_cast<const uint8_t*>(tracks.constData()), tracks.size(),
            QStringLiteral("xml"));
    const fuzz::TemporaryInputFile playlistsFile(
            reinterpret_cast<const uint8_t*>(playlists.constData()), playlists.size(),
            QStringLiteral("xml"));
    if (databaseFile.filePath().isEmpty() || playlistsFile.filePath().isEmpty()) {
        return 0;
    }
    const QSqlDatabase database = fuzz::importDatabase(kConnectionName,
            {"rhythmbox_playlist_tracks", "rhythmbox_library", "rhythmbox_playlists"});
    if (!database.isOpen()) {
        return 0;
    }
    RhythmboxImporter importer(database, databaseFile.filePath(),
            playlistsFile.filePath(), nullptr, nullptr);
    TreeItem* pRoot = importer.importLibrary();
    check(database, pRoot);
    delete pRoot;
    return 0;
}
