/*
 * Shows the files of one folder as rows of standard items that a shared browse thread delivers.
 * setPath() hands the folder to the thread, whose signals come back through queued connections:
 * one empties the table, the other appends rows in batches. Both carry the model that asked, and a
 * model ignores signals meant for another. Rows are identified by their location column, as they
 * have no track id; loading tracks, dragging and the preview mark all go through that path.
 */
#include "library/browse/browsetablemodel.h"

#include <QMimeData>
#include <QTableView>
#include <QUrl>

#include "library/browse/browsethread.h"
#include "library/previewbuttondelegate.h"
#include "library/trackcollection.h"
#include "mixer/playerinfo.h"
#include "mixer/playermanager.h"
#include "track/track.h"

namespace {

struct ColumnName {
    BrowseTableModel::Column column;
    const char* name;
    const char* title;
};

// The entries must stand in the order of the column numbers, because the constructor sets the
// headers by position. The name is the key that fieldIndex() looks up; the title is only marked
// for translation here and is translated by tr() in the constructor.
const ColumnName kColumnNames[] = {
        {BrowseTableModel::kPreviewColumn, "preview", QT_TRANSLATE_NOOP("BrowseTableModel", "Preview")},
        {BrowseTableModel::kFileNameColumn, "filename", QT_TRANSLATE_NOOP("BrowseTableModel", "Filename")},
        {BrowseTableModel::kArtistColumn, "artist", QT_TRANSLATE_NOOP("BrowseTableModel", "Artist")},
        {BrowseTableModel::kTitleColumn, "title", QT_TRANSLATE_NOOP("BrowseTableModel", "Title")},
        {BrowseTableModel::kAlbumColumn, "album", QT_TRANSLATE_NOOP("BrowseTableModel", "Album")},
        {BrowseTableModel::kTrackNumberColumn, "tracknumber", QT_TRANSLATE_NOOP("BrowseTableModel", "Track #")},
        {BrowseTableModel::kYearColumn, "year", QT_TRANSLATE_NOOP("BrowseTableModel", "Year")},
        {BrowseTableModel::kGenreColumn, "genre", QT_TRANSLATE_NOOP("BrowseTableModel", "Genre")},
        {BrowseTableModel::kCommentColumn, "comment", QT_TRANSLATE_NOOP("BrowseTableModel", "Comment")},
        {BrowseTableModel::kDurationColumn, "duration", QT_TRANSLATE_NOOP("BrowseTableModel", "Duration")},
        {BrowseTableModel::kBpmColumn, "bpm", QT_TRANSLATE_NOOP("BrowseTableModel", "BPM")},
        {BrowseTableModel::kKeyColumn, "key", QT_TRANSLATE_NOOP("BrowseTableModel", "Key")},
        {BrowseTableModel::kTypeColumn, "filetype", QT_TRANSLATE_NOOP("BrowseTableModel", "Type")},
        {BrowseTableModel::kBitrateColumn, "bitrate", QT_TRANSLATE_NOOP("BrowseTableModel", "Bitrate")},
        {BrowseTableModel::kLocationColumn, "location", QT_TRANSLATE_NOOP("BrowseTableModel", "Location")},
};

} // namespace

BrowseTableModel::BrowseTableModel(QObject* pParent, TrackCollection* pTrackCollection)
        : QStandardItemModel(pParent),
          TrackModel(pTrackCollection->database(), "tarvo.db.model.browse"),
          m_pTrackCollection(pTrackCollection),
          m_previewDeckGroup(PlayerManager::previewDeckGroupName(0)),
          m_pBrowseThread(BrowseThread::getInstanceRef()) {
    QStringList headers;
    for (const ColumnName& column : kColumnNames) {
        headers.append(tr(column.title));
    }
    setHorizontalHeaderLabels(headers);
    // Queued, so the rows are changed from this model's own event loop and not from within the
    // thread's emit.
    connect(m_pBrowseThread.get(),
            &BrowseThread::clearModel,
            this,
            &BrowseTableModel::slotClear,
            Qt::QueuedConnection);
    connect(
            m_pBrowseThread.get(),
            &BrowseThread::rowsAppended,
            this,
            [this](const BrowseRowBatch& rows, BrowseTableModel* caller) {
                // Tested before take(), so that a model that did not ask for the batch leaves its
                // rows alone.
                if (caller == this) {
                    slotInsert(rows.take(), caller);
                }
            },
            Qt::QueuedConnection);
    connect(&PlayerInfo::instance(),
            &PlayerInfo::trackLoaded,
            this,
            &BrowseTableModel::trackLoaded);
}

BrowseTableModel::~BrowseTableModel() = default;

// Returns before the table has changed; the old rows stay until the queued clear signal is
// handled.
void BrowseTableModel::setPath(const MDir& path, const QStringList& skippedFiles) {
    m_current_directory = path;
    m_pBrowseThread->executePopulation(path, this, skippedFiles);
}

// Looks the track up by file path. An invalid index or a row without a location gives a null
// pointer.
TrackPointer BrowseTableModel::getTrack(const QModelIndex& index) const {
    const QString location = getTrackLocation(index);
    if (location.isEmpty()) {
        return TrackPointer();
    }
    return m_pTrackCollection->getTrackDAO().getOrAddTrack(location, true, nullptr);
}

// Any cell of a row will do: an index in the artist column of row 4 is moved to the location
// column of row 4.
QString BrowseTableModel::getTrackLocation(const QModelIndex& index) const {
    if (!index.isValid()) {
        return QString();
    }
    return index.sibling(index.row(), kLocationColumn).data().toString();
}

TrackId BrowseTableModel::getTrackId(const QModelIndex& index) const {
    Q_UNUSED(index);
    // The files are not in the library.
    return TrackId();
}

const QList<int> BrowseTableModel::getTrackRows(TrackId trackId) const {
    Q_UNUSED(trackId);
    return {};
}

void BrowseTableModel::search(const QString& searchText, const QString& extraFilter) {
    Q_UNUSED(extraFilter);
    m_currentSearch = searchText;
}

const QString BrowseTableModel::currentSearch() const {
    return searchText(m_currentSearch);
}

// The preview column needs a preview deck to play on. delegateForColumn() uses the opposite
// condition, so the button exists just when the column is not internal.
bool BrowseTableModel::isColumnInternal(int column) {
    return column == kPreviewColumn && PlayerManager::numPreviewDecks() == 0;
}

bool BrowseTableModel::isColumnHiddenByDefault(int column) {
    return column == kKeyColumn || column == kCommentColumn;
}

int BrowseTableModel::getCapabilities() const {
    return CapLoadToDeck | CapLoadToSampler | CapLoadToPreviewDeck;
}

// The name must match exactly, including case: "tracknumber" gives kTrackNumberColumn, and an
// unknown name gives -1.
int BrowseTableModel::fieldIndex(const QString& fieldName) const {
    for (const ColumnName& column : kColumnNames) {
        if (fieldName == QLatin1String(column.name)) {
            return column.column;
        }
    }
    return -1;
}

QAbstractItemDelegate* BrowseTableModel::delegateForColumn(int column, QObject* pParent) {
    // The preview column is a play button, as in the library's tables.
    if (column == kPreviewColumn && PlayerManager::numPreviewDecks() > 0) {
        return new PreviewButtonDelegate(qobject_cast<QTableView*>(pParent), column);
    }
    return nullptr;
}

Qt::ItemFlags BrowseTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QStandardItemModel::flags(index);
    // Standard items are editable by default, so the flag has to be taken away.
    flags &= ~Qt::ItemIsEditable;
    return flags | Qt::ItemIsDragEnabled;
}

QMimeData* BrowseTableModel::mimeData(const QModelIndexList& indexes) const {
    auto* pMimeData = new QMimeData();
    QList<QUrl> urls;
    QList<int> rows;
    for (const QModelIndex& index : indexes) {
        // A selection of whole rows brings one index per column. Two selected rows with 15 columns
        // arrive as 30 indexes but must give two URLs, so each row is taken only at its first
        // index.
        if (!index.isValid() || rows.contains(index.row())) {
            continue;
        }
        rows.append(index.row());
        urls.append(QUrl::fromLocalFile(getTrackLocation(index)));
    }
    pMimeData->setUrls(urls);
    return pMimeData;
}

// The cell in row 0 decides the role for the whole column; in an empty table it is null and the
// display text is used. The role matters for numbers: as text "128" sorts before "96", as values
// 96 comes first.
void BrowseTableModel::sort(int column, Qt::SortOrder order) {
    // Number columns sort by the value they carry, the others by text.
    setSortRole(item(0, column) && item(0, column)->data(Qt::UserRole).isValid()
                    ? Qt::UserRole
                    : Qt::DisplayRole);
    QStandardItemModel::sort(column, order);
}

void BrowseTableModel::slotClear(BrowseTableModel* caller) {
    if (caller != this) {
        return;
    }
    // Removing the rows keeps the header labels, which clear() would discard along with them.
    removeRows(0, rowCount());
}

void BrowseTableModel::slotInsert(
        const QList<QList<QStandardItem*>>& rows, BrowseTableModel* caller) {
    if (caller != this) {
        return;
    }
    for (const QList<QStandardItem*>& row : rows) {
        // The model takes ownership of the items with the row.
        appendRow(row);
    }
}

// Moves the preview mark, the text "1" in the preview column, to the row of the track now in the
// first preview deck. Other decks are ignored.
void BrowseTableModel::trackLoaded(QString group, TrackPointer pTrack) {
    if (group != m_previewDeckGroup) {
        return;
    }
    // Old marks are cleared first, so that a null track, which ends the method below, leaves no
    // row marked. The text "0" or an empty text converts to false and is skipped, which avoids
    // needless change signals.
    for (int row = 0; row < rowCount(); ++row) {
        QStandardItem* pPreview = item(row, kPreviewColumn);
        if (pPreview && QVariant(pPreview->text()).toBool()) {
            pPreview->setText(QStringLiteral("0"));
        }
    }
    if (!pTrack) {
        return;
    }
    const QString location = pTrack->getLocation();
    for (int row = 0; row < rowCount(); ++row) {
        if (getTrackLocation(index(row, 0)) == location) {
            if (QStandardItem* pPreview = item(row, kPreviewColumn)) {
                pPreview->setText(QStringLiteral("1"));
            }
            break;
        }
    }
}
