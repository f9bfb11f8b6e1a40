/*
 * Runs one worker thread that turns a folder into rows of table items and sends them to the model
 * that asked. executePopulation leaves a request in a single slot under the mutex and wakes run,
 * which copies it out and calls populateModel without holding the lock. Between files the worker
 * asks isSuperseded whether a newer request or the stop flag is waiting. Items are raw pointers,
 * so each batch travels in a BrowseRowBatch that owns them until a receiver takes them.
 */
#include "library/browse/browsethread.h"

#include <QDirIterator>
#include <QMetaType>
#include <QSet>
#include <QWeakPointer>

#include "library/browse/browsetablemodel.h"
#include "sources/soundsourceproxy.h"
#include "track/track.h"
#include "util/logger.h"
#include "util/plaintooltip.h"

namespace {

const tarvo::Logger kLogger("BrowseThread");

// Guards the check and the creation in getInstanceRef, so that two callers cannot each start a
// thread.
std::mutex s_instanceMutex;
// Weak, so that this reference alone does not keep the thread alive: it ends when the last holder
// drops its shared pointer.
std::weak_ptr<BrowseThread> s_weakInstanceRef;

QStandardItem* newItem(const QString& text, const QString& toolTip = QString()) {
    auto* pItem = new QStandardItem(text);
    // File names and tags come from outside.
    pItem->setToolTip(tarvo::plainToolTip(toolTip.isEmpty() ? text : toolTip));
    pItem->setEditable(false);
    return pItem;
}

QStandardItem* newNumberItem(const QVariant& value, const QString& text) {
    auto* pItem = newItem(text);
    // Sorts by the value, shows the text.
    pItem->setData(value, Qt::UserRole);
    return pItem;
}

// Builds a complete row even when the import gives no track: the tag cells are then empty, while
// file name, type and location still come from the file info. The caller owns the items.
QList<QStandardItem*> rowOfFile(const QFileInfo& fileInfo, const SecurityTokenPointer& pToken) {
    const TrackPointer pTrack = SoundSourceProxy::importUncachedTrack(fileInfo, pToken);
    QList<QStandardItem*> row;
    row.reserve(BrowseTableModel::kNumColumns);
    // The cells below are assigned by index, and reserve does not change the size, so the list is
    // first filled up to kNumColumns. A column added to the enum needs its own assignment here or
    // its cell stays null.
    for (int column = 0; column < BrowseTableModel::kNumColumns; ++column) {
        row.append(nullptr);
    }
    const QString location = fileInfo.absoluteFilePath();
    row[BrowseTableModel::kPreviewColumn] = newItem(QStringLiteral("0"));
    row[BrowseTableModel::kFileNameColumn] = newItem(fileInfo.fileName());
    row[BrowseTableModel::kArtistColumn] = newItem(pTrack ? pTrack->getArtist() : QString());
    row[BrowseTableModel::kTitleColumn] = newItem(pTrack ? pTrack->getTitle() : QString());
    row[BrowseTableModel::kAlbumColumn] = newItem(pTrack ? pTrack->getAlbum() : QString());
    row[BrowseTableModel::kTrackNumberColumn] =
            newItem(pTrack ? pTrack->getTrackNumber() : QString());
    row[BrowseTableModel::kYearColumn] = newItem(pTrack ? pTrack->getYear() : QString());
    row[BrowseTableModel::kGenreColumn] = newItem(pTrack ? pTrack->getGenre() : QString());
    row[BrowseTableModel::kCommentColumn] = newItem(pTrack ? pTrack->getComment() : QString());
    const double duration = pTrack ? pTrack->getDuration(Track::DurationRounding::NONE) : 0.0;
    row[BrowseTableModel::kDurationColumn] = newNumberItem(duration,
            pTrack ? pTrack->getDurationText(tarvo::Duration::Precision::SECONDS) : QString());
    const double bpm = pTrack ? pTrack->getBpm() : 0.0;
    // An unknown tempo shows as an empty cell but keeps the value 0.0 for sorting; 127.96 shows as
    // "128.0".
    row[BrowseTableModel::kBpmColumn] =
            newNumberItem(bpm, bpm > 0.0 ? QString::number(bpm, 'f', 1) : QString());
    row[BrowseTableModel::kKeyColumn] = newItem(pTrack ? pTrack->getKeyText() : QString());
    row[BrowseTableModel::kTypeColumn] = newItem(fileInfo.suffix().toLower());
    row[BrowseTableModel::kBitrateColumn] = newItem(pTrack ? pTrack->getBitrateText() : QString());
    row[BrowseTableModel::kLocationColumn] = newItem(location);
    return row;
}

} // namespace

BrowseRowBatch::BrowseRowBatch(QList<QList<QStandardItem*>> rows)
        : m_pRows(std::make_shared<Rows>()) {
    m_pRows->rows = std::move(rows);
}

// The swap empties the storage that all copies of the batch share. From then on the caller owns
// the items, and the destructor of Rows finds nothing left to delete.
QList<QList<QStandardItem*>> BrowseRowBatch::take() const {
    if (!m_pRows) {
        return {};
    }
    QList<QList<QStandardItem*>> rows;
    rows.swap(m_pRows->rows);
    return rows;
}

BrowseRowBatch::Rows::~Rows() {
    for (const QList<QStandardItem*>& row : qAsConst(rows)) {
        qDeleteAll(row);
    }
}

std::shared_ptr<BrowseThread> BrowseThread::getInstanceRef() {
    const std::lock_guard<std::mutex> locker(s_instanceMutex);
    std::shared_ptr<BrowseThread> pInstance = s_weakInstanceRef.lock();
    if (!pInstance) {
        // The constructor is private, which rules out std::make_shared here.
        pInstance = std::shared_ptr<BrowseThread>(new BrowseThread());
        s_weakInstanceRef = pInstance;
    }
    return pInstance;
}

BrowseThread::BrowseThread() {
    qRegisterMetaType<BrowseRowBatch>();
    qRegisterMetaType<BrowseTableModel*>("BrowseTableModel*");
    setObjectName(QStringLiteral("BrowseThread"));
    // Started last: run may begin at once and needs the types of the queued signals registered.
    start(QThread::LowPriority);
}

BrowseThread::~BrowseThread() {
    {
        const std::lock_guard<std::mutex> locker(m_mutex);
        // Set under the mutex, so that the change cannot fall between the worker's test of the
        // condition and its going to sleep, which would lose the wake-up.
        m_stop = true;
    }
    m_locationUpdated.notify_all();
    // The worker uses the mutex and the other members until run returns, so they must outlive it.
    // A listing in progress ends after the file being read.
    wait();
}

void BrowseThread::executePopulation(
        const MDir& path, BrowseTableModel* client, const QStringList& skippedFiles) {
    {
        // There is one slot and no queue: a request that arrives before the worker took the
        // previous one replaces it.
        const std::lock_guard<std::mutex> locker(m_mutex);
        m_path = path;
        m_skippedFiles = skippedFiles;
        m_pModelObserver = client;
        m_pathPending = true;
    }
    m_locationUpdated.notify_all();
}

bool BrowseThread::isSuperseded() {
    const std::lock_guard<std::mutex> locker(m_mutex);
    return m_pathPending || m_stop;
}

void BrowseThread::run() {
    while (true) {
        MDir path;
        QStringList skippedFiles;
        BrowseTableModel* pClient = nullptr;
        {
            std::unique_lock<std::mutex> locker(m_mutex);
            // The predicate covers spurious wake-ups and a request made before the worker got
            // here.
            m_locationUpdated.wait(locker, [this]() { return m_pathPending || m_stop; });
            if (m_stop) {
                return;
            }
            path = m_path;
            skippedFiles = m_skippedFiles;
            pClient = m_pModelObserver;
            // Cleared together with the copy, so that isSuperseded reports only requests newer
            // than the one being listed.
            m_pathPending = false;
        }
        populateModel(path, pClient, skippedFiles);
    }
}

void BrowseThread::populateModel(
        const MDir& path, BrowseTableModel* client, const QStringList& skippedFiles) {
    // Sent before any rows, so that the model drops its old content first. The worker only passes
    // the client pointer on and does not dereference it.
    emit clearModel(client);
    QDirIterator files(path.dir().absolutePath(),
            SoundSourceProxy::getSupportedFileNamePatterns(),
            QDir::Files | QDir::NoDotAndDotDot);
    // Both sides of the comparison go through this: "/music/x/../a.mp3" and "/music/a.mp3" match.
    // Symbolic links are not resolved.
    const auto cleanAbsolutePath = [](const QString& fileName) {
        return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
    };
    QSet<QString> skipped;
    for (const QString& fileName : skippedFiles) {
        skipped.insert(cleanAbsolutePath(fileName));
    }
    QStringList fileNames;
    while (files.hasNext()) {
        const QString fileName = files.next();
        if (!skipped.contains(cleanAbsolutePath(fileName))) {
            fileNames.append(fileName);
        }
    }
    fileNames.sort(Qt::CaseInsensitive);
    QList<QList<QStandardItem*>> rows;
    for (const QString& fileName : qAsConst(fileNames)) {
        if (isSuperseded()) {
            // Rows already read are still sent below, which also hands over their items.
            break;
        }
        rows.append(rowOfFile(QFileInfo(fileName), path.token()));
        if (rows.size() >= kBatchSize) {
            // With 23 files and a batch size of 10, two batches leave here and the last 3 rows
            // after the loop.
            emit rowsAppended(BrowseRowBatch(std::move(rows)), client);
            rows.clear();
        }
    }
    if (!rows.isEmpty()) {
        emit rowsAppended(BrowseRowBatch(std::move(rows)), client);
    }
    kLogger.debug() << "Listed" << path.dirPath();
}
