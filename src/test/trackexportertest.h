/*
 * Lets tests of the track export run without a user. One object answers the worker's overwrite
 * questions from registered answers and keeps the last reported progress, and a fixture holds the
 * folders and that object. An answer must be registered before the worker asks, because a question
 * without one is answered with CANCEL and fails the test. The worker's signals drive the slots,
 * and a test then reads the recorded progress.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDebug>
#include <QDir>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <future>
#include <memory>

#include "library/export/trackexportworker.h"
#include "util/assert.h"

// Answers the worker's questions from a script of answers, one per
// destination path, and records its progress.
class FakeOverwriteAnswerer : public QObject {
    Q_OBJECT
  public:
    explicit FakeOverwriteAnswerer(TrackExportWorker* worker);
    ~FakeOverwriteAnswerer() override;

    void registerAnswer(const QString& expected_filename,
            TrackExportWorker::OverwriteAnswer answer);

    int currentProgress() const {
        return m_progress;
    }
    int currentProgressCount() const {
        return m_progressCount;
    }

  public slots:
    void slotProgress(QString filename, int progress, int count);
    void slotAskOverwriteMode(QString filename,
            std::promise<TrackExportWorker::OverwriteAnswer>* promise);
    void cancelButtonClicked();

  private:
    // Not owned. Only the constructor uses it, to connect the signals.
    TrackExportWorker* m_worker;
    QMap<QString, TrackExportWorker::OverwriteAnswer> m_answers;
    QString m_progressFilename;
    int m_progress = 0;
    int m_progressCount = 0;
};

// Inline: the test programs share the moc output of this header.
inline FakeOverwriteAnswerer::FakeOverwriteAnswerer(TrackExportWorker* worker)
        : QObject(nullptr),
          m_worker(worker) {
    // String signatures are matched at run time, so a changed slot parameter must be changed here
    // too. A mismatch still compiles, prints a warning and leaves the slot unconnected.
    connect(m_worker,
            SIGNAL(progress(QString, int, int)),
            this,
            SLOT(slotProgress(QString, int, int)));
    connect(m_worker,
            SIGNAL(askOverwriteMode(
                    QString, std::promise<TrackExportWorker::OverwriteAnswer>*)),
            this,
            SLOT(slotAskOverwriteMode(
                    QString, std::promise<TrackExportWorker::OverwriteAnswer>*)));
    connect(m_worker, SIGNAL(canceled()), this, SLOT(cancelButtonClicked()));
}

inline FakeOverwriteAnswerer::~FakeOverwriteAnswerer() = default;

inline void FakeOverwriteAnswerer::registerAnswer(
        const QString& expected_filename, TrackExportWorker::OverwriteAnswer answer) {
    // One pending answer per path: a second one would silently replace the first.
    DEBUG_ASSERT(m_answers.find(expected_filename) == m_answers.end());
    m_answers[expected_filename] = answer;
}

inline void FakeOverwriteAnswerer::slotProgress(QString filename, int progress, int count) {
    m_progressFilename = filename;
    m_progress = progress;
    m_progressCount = count;
}

inline void FakeOverwriteAnswerer::slotAskOverwriteMode(
        QString filename, std::promise<TrackExportWorker::OverwriteAnswer>* promise) {
    auto it = m_answers.find(filename);
    if (it == m_answers.end()) {
        // An unexpected question: the worker must not wait for ever.
        promise->set_value(TrackExportWorker::OverwriteAnswer::CANCEL);
    }
    // A failed assertion returns here, so the promise is set once on either path. A second
    // set_value() would throw, and erasing end() is undefined.
    ASSERT_FALSE(it == m_answers.end());
    const TrackExportWorker::OverwriteAnswer answer = it.value();
    // An answer serves one question. A second question about the same path finds nothing and is
    // cancelled.
    m_answers.erase(it);
    qDebug() << "Asked about" << filename << "Answering: " << static_cast<int>(answer);
    promise->set_value(answer);
}

inline void FakeOverwriteAnswerer::cancelButtonClicked() {
    // -1 tells a cancelled export from one that has not reported yet, which reads 0.
    m_progress = -1;
    m_progressCount = -1;
}

class TrackExporterTest : public testing::Test {
  public:
    TrackExporterTest();
    ~TrackExporterTest() override;

  protected:
    void SetUp() override;
    void TearDown() override;

    QDir m_dataDir;
    QDir m_exportDir;
    std::unique_ptr<FakeOverwriteAnswerer> m_answerer;

  private:
    // Holds the export folder, and is removed with whatever is left in it.
    std::unique_ptr<QTemporaryDir> m_pTemporaryDir;
};
