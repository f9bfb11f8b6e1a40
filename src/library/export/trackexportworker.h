#pragma once

#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QMutex>
#include <QString>
#include <QThread>
#include <atomic>
#include <future>

#include "track/trackpointer.h"

// Copies the files of a list of tracks into one folder, on a thread of its
// own. Two tracks of one file are copied once; two files of one name get
// numbered names ("song-0001.mp3"). The files are copied in the order of
// their destination names. A destination file that exists already is the
// subject of a question (askOverwriteMode), answered through the promise by
// the GUI thread; an overwrite replaces the old file only once the new copy
// is complete.
class TrackExportWorker : public QThread {
    Q_OBJECT
  public:
    enum class OverwriteMode {
        ASK = 0,
        OVERWRITE_ALL = 1,
        SKIP_ALL = 2,
    };

    enum class OverwriteAnswer {
        SKIP = 0,
        SKIP_ALL = 1,
        OVERWRITE = 2,
        OVERWRITE_ALL = 3,
        CANCEL = -1,
    };

    TrackExportWorker(const QString& destDir, const QList<TrackPointer>& tracks);
    ~TrackExportWorker() override;

    // Worker thread (or the caller's, when run() is called directly).
    void run() override;

    // Any thread. The export ends after the file being copied; a question
    // still open ends as CANCEL.
    void stop();

    // The text of the error that ended the export, empty without one. Read
    // once the thread has finished.
    QString errorMessage() const {
        return m_errorMessage;
    }

    // GUI thread: answers a question of askOverwriteMode when it is still
    // open, and returns false (setting nothing) when it is not, because the
    // export stopped meanwhile and the promise may be gone.
    bool answerOverwriteQuestion(
            std::promise<OverwriteAnswer>* pPromise, OverwriteAnswer answer);
    // GUI thread: whether the question is still waiting for its answer.
    bool isOverwriteQuestionOpen(std::promise<OverwriteAnswer>* pPromise);

    // The name under which the counter-th duplicate of the file is copied:
    // base name, "-", the counter in four digits, and "." with the complete
    // suffix when there is one.
    static QString numberedFileName(const QFileInfo& fileInfo, int counter);

  signals:
    void askOverwriteMode(QString filename,
            std::promise<TrackExportWorker::OverwriteAnswer>* promise);
    void progress(QString filename, int progress, int count);
    void canceled();

  private:
    QMap<QString, QFileInfo> createCopylist(const QList<TrackPointer>& tracks);
    void copyFile(const QFileInfo& source, const QString& destFilename);
    OverwriteAnswer makeOverwriteRequest(const QString& filename);

    std::atomic<bool> m_bStop{false};  // set by any thread, read by the worker
    QString m_errorMessage;            // worker thread while it runs
    OverwriteMode m_overwriteMode;     // worker thread
    const QString m_destDir;
    const QList<TrackPointer> m_tracks;

    // The promise of the open question; set and cleared by the worker,
    // fulfilled through answerOverwriteQuestion by the GUI thread.
    QMutex m_questionMutex;
    std::promise<OverwriteAnswer>* m_pOpenQuestion = nullptr;  // guarded by m_questionMutex
};

Q_DECLARE_METATYPE(std::promise<TrackExportWorker::OverwriteAnswer>*)
