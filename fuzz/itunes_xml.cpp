// iTunes library XML files. The bytes are imported into an in-memory
// library database; every stored playlist must appear once in the tree,
// under its stored name, and every stored item must name a stored playlist.
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <cstdlib>

#include "fuzzsupport.h"
#include "importdatabase.h"
#include "library/itunes/itunesimporter.h"
#include "library/treeitem.h"

namespace {

const QString kConnectionName = QStringLiteral("fuzz-itunes");

void check(const QSqlDatabase& database, const TreeItem* pRoot) {
    QSqlQuery query(database);
    QStringList names;
    query.exec(QStringLiteral("SELECT name FROM itunes_playlists"));
    while (query.next()) {
        names.append(query.value(0).toString());
    }
    if (!pRoot) {
        return;
    }
    QStringList labels;
    for (const TreeItem* pChild : pRoot->children()) {
        labels.append(pChild->getLabel());
    }
    // The ids, not the order of insertion, order the table.
    std::sort(labels.begin(), labels.end());
    std::sort(names.begin(), names.end());
    if (labels != names) {
        abort();
    }
    query.exec(QStringLiteral("SELECT COUNT(*) FROM itunes_playlist_tracks WHERE playlist_id "
                              "NOT IN (SELECT id FROM itunes_playlists)"));
    if (query.next() && query.value(0).toInt() != 0) {
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialize();
    const fuzz::TemporaryInputFile input(data, size, QStringLiteral("xml"));
    if (input.filePath().isEmpty()) {
        return 0;
    }
    const QSqlDatabase database = fuzz::importDatabase(kConnectionName,
            {"itunes_playlist_tracks", "itunes_library", "itunes_playlists"});
    if (!database.isOpen()) {
        return 0;
    }
    ITunesImporter importer(database, input.filePath(), nullptr, nullptr);
    TreeItem* pRoot = importer.importLibrary();
    check(database, pRoot);
    delete pRoot;
    return 0;
}
