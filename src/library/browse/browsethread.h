#pragma once

#include <QList>
#include <QStandardItem>
#include <QStringList>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "library/browse/browsetablemodel.h"
#include "util/mdir.h"

// Rows on their way from the thread to a model. The model that asked takes
// them; the items of rows nobody took (the model went before they arrived)
// are deleted with the last copy.
class BrowseRowBatch {
  public:
    BrowseRowBatch() = default;
    explicit BrowseRowBatch(QList<QList<QStandardItem*>> rows);

    // The rows, once: later calls return none.
    QList<QList<QStandardItem*>> take() const;

  private:
    struct Rows {
        ~Rows();
        QList<QList<QStandardItem*>> rows;
    };
    std::shared_ptr<Rows> m_pRows;
};
Q_DECLARE_METATYPE(BrowseRowBatch)

// Lists the audio files of one folder at a time, with their tags, for the
// browse table models it serves: one shared thread for all of them. The
// rows reach the models through the queued signals, addressed to the
// model that asked; a new folder stops the listing of the previous one.
class BrowseThread : public QThread {
    Q_OBJECT
  public:
    // The thread shared by all models that hold the reference.
    static std::shared_ptr<BrowseThread> getInstanceRef();

    ~BrowseThread() override;

    // GUI thread: lists the folder for the model, except the skipped files
    // (absolute paths).
    void executePopulation(const MDir& path,
            BrowseTableModel* client,
            const QStringList& skippedFiles = QStringList());

    // Rows are sent in batches of this many.
    static constexpr int kBatchSize = 10;

  signals:
    void rowsAppended(const BrowseRowBatch& rows, BrowseTableModel* client);
    void clearModel(BrowseTableModel* client);

  protected:
    void run() override;

  private:
    BrowseThread();
    void populateModel(
            const MDir& path, BrowseTableModel* client, const QStringList& skippedFiles);
    // True when a newer folder or the end is waiting.
    bool isSuperseded();

    // Standard locks, so that the thread sanitizer sees the ordering they
    // give.
    std::mutex m_mutex;
    std::condition_variable m_locationUpdated;
    // All five guarded by m_mutex; written by the GUI, taken by the thread.
    MDir m_path;
    QStringList m_skippedFiles;
    BrowseTableModel* m_pModelObserver = nullptr;
    bool m_pathPending = false;
    bool m_stop = false;
};
