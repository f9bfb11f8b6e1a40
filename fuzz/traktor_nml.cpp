// Traktor NML collections. The bytes are imported into an in-memory
// library database; every stored playlist must appear once among the
// tree's playlist items (those with data), under its stored name, and a
// broken file keeps nothing.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "fuzzsupport.h"
#include "importdatabase.h"
#include "library/traktor/traktorimporter.h"
#include "library/treeitem.h"

namespace {

const QString kConnectionName = QStringLiteral("fuzz-traktor");

// Gives -1 when the query yields no row, for instance because the table is missing, so check()
// takes that as a mismatch and not as an empty table.
int countRows(const QSqlDatabase& database, const QString& table) {
    QSqlQuery query(database);
    query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return query.next() ? query.value(0).toInt() : -1;
}

void check(const QSqlDatabase& database, const TreeItem* pRoot) {
    // A null root stands for a failed import, and then neither table may hold a row.
    if (!pRoot) {
        if (countRows(database, "traktor_library") != 0 ||
                countRows(database, "traktor_playlists") != 0) {
            abort();
        }
        return;
    }
    QStringList stored;
    QSqlQuery query(database);
    query.exec(QStringLiteral("SELECT name FROM traktor_playlists"));
    while (query.next()) {
        stored.append(query.value(0).toString());
    }
    QStringList shown;
    // The lambda calls itself by name, which needs a declared std::function captured by reference;
    // auto would not compile here.
    const std::function<void(const TreeItem*)> walk = [&](const TreeItem* pItem) {
        for (const TreeItem* pChild : pItem->children()) {
            if (!pChild->getData().isNull()) {
                shown.append(pChild->getData().toString());
            }
            walk(pChild);
        }
    };
    walk(pRoot);
    // The query asks for no order and the walk is depth-first, so both lists are sorted before
    // they are compared. Sorting keeps duplicates: two stored playlists named "A" need two tree
    // items "A", and one item would abort.
    std::sort(stored.begin(), stored.end());
    std::sort(shown.begin(), shown.end());
    if (stored != shown) {
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialize();
    const fuzz::TemporaryInputFile input(data, size, QStringLiteral("nml"));
    if (input.filePath().isEmpty()) {
        return 0;
    }
    const QSqlDatabase database = fuzz::importDatabase(kConnectionName,
            {"traktor_playlist_tracks", "traktor_library", "traktor_playlists"});
    if (!database.isOpen()) {
        return 0;
    }
    TraktorImporter importer(database, input.filePath(), nullptr, nullptr);
    TreeItem* pRoot = importer.importLibrary();
    check(database, pRoot);
    // The tree belongs to this function, and deleting null after a failed import does nothing.
    delete pRoot;
    return 0;
}
