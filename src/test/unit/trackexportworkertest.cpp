/*
 * Exports small files between temporary folders and checks what the export worker copies, asks,
 * reports and leaves behind. The source files have contents of their own, so reading a destination
 * tells whether it was written or kept. Some tests call run() directly and answer overwrite
 * questions inside the signal handler; the last two run the worker on its own thread and end it
 * while a question is open.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QMessageBox>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>

#include "library/export/trackexportdlg.h"
#include "library/export/trackexportworker.h"
#include "track/track.h"

namespace {

using Answer = TrackExportWorker::OverwriteAnswer;

// Source files with their own contents in one folder, and an export folder.
class TrackExportWorkerTest : public testing::Test {
  protected:
    // The check stands here because a failed assertion in SetUp() keeps the test body from running
    // without its folders.
    void SetUp() override {
        ASSERT_TRUE(m_sourceDir.isValid());
        ASSERT_TRUE(m_exportDir.isValid());
    }

    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }

    // A file that cannot be opened gives "<missing>", which tells it from an empty one and serves
    // as an expected result in the table of overwrite modes.
    static QByteArray readFile(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return "<missing>";
        }
        return file.readAll();
    }

    QString source(const QString& name) const {
        return QDir(m_sourceDir.path()).filePath(name);
    }
    QString exported(const QString& name) const {
        return QDir(exportPath()).filePath(name);
    }
    // Resolves symbolic links in the temporary path, so expected paths are built on the folder's
    // real name.
    QString exportPath() const {
        return QDir(m_exportDir.path()).canonicalPath();
    }

    TrackPointer makeSource(const QString& name, const QByteArray& bytes) {
        writeFile(source(name), bytes);
        return Track::createUncached(QFileInfo(source(name)));
    }

    // Hidden files are listed too, so a leftover with a leading dot would also show up in the
    // comparison.
    QStringList exportedNames() const {
        return QDir(exportPath()).entryList(
                QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir m_sourceDir;
    QTemporaryDir m_exportDir;
};

// The number goes before the first dot, padded to four digits: "a.b.mp3" with 1 becomes
// "a-0001.b.mp3". The names with percent signs would come out garbled if they were used as a
// pattern for QString::arg().
TEST(TrackExportNameTest, NumberedFileName) {
    const struct {
        const char* name;
        int counter;
        const char* numbered;
    } cases[] = {
            {"song.mp3", 1, "song-0001.mp3"},
            {"song.mp3", 9, "song-0009.mp3"},
            {"song.mp3", 9999, "song-9999.mp3"},
            {"a.b.mp3", 1, "a-0001.b.mp3"},
            {"README", 1, "README-0001"},
            {"100%.mp3", 2, "100%-0002.mp3"},
            {"%1 %2.%3", 3, "%1 %2-0003.%3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QString(c.numbered),
                TrackExportWorker::numberedFileName(QFileInfo(QString("/x/") + c.name), c.counter));
    }
}

// Each case: existing destination files, then the answers given to the
// questions in order; what each destination holds afterwards.
TEST_F(TrackExportWorkerTest, OverwriteModes) {
    // "asked" lists the files a question is expected for. With "skip all", three files exist but
    // just a.ogg is asked about, as the answer covers the rest. With "cancel", a.ogg is already
    // copied, b.ogg stays old and c.ogg is not reached.
    const struct {
        const char* what;
        QStringList existing;
        QList<Answer> answers;
        QStringList asked;
        QMap<QString, QByteArray> result;
        bool stopped;
    } cases[] = {
            {"nothing existing", {}, {}, {}, {{"a.ogg", "A"}, {"b.ogg", "B"}, {"c.ogg", "C"}}, false},
            {"skip asks again", {"a.ogg", "b.ogg"}, {Answer::SKIP, Answer::OVERWRITE}, {"a.ogg", "b.ogg"},
                    {{"a.ogg", "old"}, {"b.ogg", "B"}, {"c.ogg", "C"}}, false},
            {"overwrite asks again", {"a.ogg", "c.ogg"}, {Answer::OVERWRITE, Answer::SKIP}, {"a.ogg", "c.ogg"},
                    {{"a.ogg", "A"}, {"b.ogg", "B"}, {"c.ogg", "old"}}, false},
            {"skip all", {"a.ogg", "b.ogg", "c.ogg"}, {Answer::SKIP_ALL}, {"a.ogg"},
                    {{"a.ogg", "old"}, {"b.ogg", "old"}, {"c.ogg", "old"}}, false},
            {"overwrite all", {"a.ogg", "b.ogg", "c.ogg"}, {Answer::OVERWRITE_ALL}, {"a.ogg"},
                    {{"a.ogg", "A"}, {"b.ogg", "B"}, {"c.ogg", "C"}}, false},
            {"cancel", {"b.ogg"}, {Answer::CANCEL}, {"b.ogg"},
                    {{"a.ogg", "A"}, {"b.ogg", "old"}, {"c.ogg", "<missing>"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir exportDir;
        ASSERT_TRUE(exportDir.isValid());
        const QDir dir(QDir(exportDir.path()).canonicalPath());
        for (const QString& name : c.existing) {
            writeFile(dir.filePath(name), "old");
        }
        // Listed out of order: the copy order is that of the names.
        const QList<TrackPointer> tracks{
                makeSource("c.ogg", "C"), makeSource("a.ogg", "A"), makeSource("b.ogg", "B")};
        TrackExportWorker worker(dir.path(), tracks);
        QStringList asked;
        QList<Answer> answers = c.answers;
        QObject::connect(&worker, &TrackExportWorker::askOverwriteMode,
                [&](const QString& path, std::promise<Answer>* pPromise) {
                    asked << QFileInfo(path).fileName();
                    // If more questions come than the case has answers, CANCEL ends the run; the
                    // extra name then shows in the list of questions.
                    pPromise->set_value(answers.isEmpty() ? Answer::CANCEL : answers.takeFirst());
                });
        int canceled = 0;
        QObject::connect(&worker, &TrackExportWorker::canceled, [&] { ++canceled; });
        // Runs on the test's own thread, so the handlers above are called directly and the promise
        // is fulfilled before the worker needs the answer. No event loop is involved.
        worker.run();

        EXPECT_EQ(c.asked, asked);
        EXPECT_EQ(c.stopped ? 1 : 0, canceled);
        EXPECT_EQ(c.stopped ? QString("Export process was canceled") : QString(),
                worker.errorMessage());
        for (auto it = c.result.constBegin(); it != c.result.constEnd(); ++it) {
            EXPECT_EQ(it.value(), readFile(dir.filePath(it.key()))) << it.key().toStdString();
        }
    }
}

TEST_F(TrackExportWorkerTest, ProgressRunsOverTheCopyList) {
    const TrackPointer pB = makeSource("b.ogg", "B");
    // Four entries make a copy list of two: the repeated track counts once and the file that does
    // not exist is left out. Each copied file is reported twice, before with the number done so
    // far and after with one more.
    const QList<TrackPointer> tracks{pB, makeSource("a.ogg", "A"), pB,
            Track::createUncached(QFileInfo(source("missing.ogg")))};
    TrackExportWorker worker(exportPath(), tracks);
    QStringList reports;
    QObject::connect(&worker, &TrackExportWorker::progress,
            [&](const QString& name, int progress, int count) {
                reports << QString("%1 %2/%3").arg(name).arg(progress).arg(count);
            });
    worker.run();
    EXPECT_EQ(QStringList({"a.ogg 0/2", "a.ogg 1/2", "b.ogg 1/2", "b.ogg 2/2"}), reports);
    EXPECT_EQ(QStringList({"a.ogg", "b.ogg"}), exportedNames());
}

TEST_F(TrackExportWorkerTest, FailedCopyKeepsTheOldFile) {
    const TrackPointer pTrack = makeSource("a.ogg", "new");
    writeFile(exported("a.ogg"), "old");
    TrackExportWorker worker(exportPath(), {pTrack});
    QObject::connect(&worker, &TrackExportWorker::askOverwriteMode,
            [](const QString&, std::promise<Answer>* pPromise) {
                pPromise->set_value(Answer::OVERWRITE);
            });
    // The source goes away between listing and copying.
    QObject::connect(&worker, &TrackExportWorker::progress,
            [&](const QString&, int progress, int) {
                // Progress 0 is reported before the first copy, when the list is already made.
                // Removing the file any earlier would merely take it off the list and nothing
                // would fail.
                if (progress == 0) {
                    QFile::remove(source("a.ogg"));
                }
            });
    int canceled = 0;
    QObject::connect(&worker, &TrackExportWorker::canceled, [&] { ++canceled; });
    worker.run();

    // A failed copy also sends canceled(); the error message tells it from a cancel answer.
    EXPECT_EQ(1, canceled);
    EXPECT_TRUE(worker.errorMessage().startsWith("Error exporting track"))
            << worker.errorMessage().toStdString();
    EXPECT_EQ(QByteArray("old"), readFile(exported("a.ogg")));
    // No temporary file is left behind.
    EXPECT_EQ(QStringList({"a.ogg"}), exportedNames());
}

TEST_F(TrackExportWorkerTest, StopEndsAnOpenQuestion) {
    writeFile(exported("a.ogg"), "old");
    TrackExportWorker worker(exportPath(), {makeSource("a.ogg", "new"), makeSource("b.ogg", "B")});
    // Written on the worker thread and read on this one. The semaphore is released after the
    // store, so the pointer is set once tryAcquire() has succeeded.
    std::atomic<std::promise<Answer>*> pAsked{nullptr};
    QSemaphore askedSemaphore;
    // Direct, on the worker thread: a question that nobody answers.
    QObject::connect(&worker, &TrackExportWorker::askOverwriteMode, &worker,
            [&](const QString&, std::promise<Answer>* pPromise) {
                pAsked.store(pPromise);
                askedSemaphore.release();
            },
            Qt::DirectConnection);
    worker.start();
    // Waits at most ten seconds, so a question that does not come fails the test instead of
    // hanging it.
    ASSERT_TRUE(askedSemaphore.tryAcquire(1, 10000));
    EXPECT_TRUE(worker.isOverwriteQuestionOpen(pAsked.load()));

    worker.stop();
    ASSERT_TRUE(worker.wait(10000));
    EXPECT_FALSE(worker.isOverwriteQuestionOpen(pAsked.load()));
    // A late answer finds no question and touches no promise.
    EXPECT_FALSE(worker.answerOverwriteQuestion(pAsked.load(), Answer::OVERWRITE));
    // stop() leaves no message, unlike the answer CANCEL, which sets "Export process was
    // canceled".
    EXPECT_TRUE(worker.errorMessage().isEmpty());
    EXPECT_EQ(QByteArray("old"), readFile(exported("a.ogg")));
    EXPECT_EQ(QStringList({"a.ogg"}), exportedNames());
}

// The dialog's Cancel while the worker waits for an answer that the dialog
// has not been asked yet: the dialog must not wait for ever, and the late
// question must not open a box.
TEST_F(TrackExportWorkerTest, DialogCancelDuringAQuestion) {
    writeFile(exported("a.ogg"), "old");
    TrackExportWorker worker(exportPath(), {makeSource("a.ogg", "new")});
    QSemaphore askedSemaphore;
    QObject::connect(&worker, &TrackExportWorker::askOverwriteMode, &worker,
            [&](const QString&, std::promise<Answer>*) { askedSemaphore.release(); },
            Qt::DirectConnection);
    int boxesOpened = 0;
    QTimer boxCloser;
    // Counts a message box and closes it. Without this an unexpected modal box would wait for a
    // click and block the test in its own event loop.
    QObject::connect(&boxCloser, &QTimer::timeout, [&] {
        if (auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++boxesOpened;
            pBox->close();
        }
    });
    boxCloser.start(50);
    {
        // The test does not start the worker itself; the dialog does. The inner block also
        // destroys the dialog while the worker it points to still exists.
        TrackExportDlg dialog(nullptr, UserSettingsPointer(), &worker);
        dialog.show();
        // Blocks without handling events, so the dialog's own queued question stays undelivered
        // until processEvents() below.
        ASSERT_TRUE(askedSemaphore.tryAcquire(1, 10000));
        dialog.cancelButtonClicked();
        // By the time the cancel handler returns, the worker must have ended, although nobody has
        // answered its question.
        EXPECT_TRUE(worker.isFinished());
        EXPECT_FALSE(dialog.isVisible());
        // The queued question arrives now.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(0, boxesOpened);
    EXPECT_TRUE(worker.errorMessage().isEmpty());
    EXPECT_EQ(QByteArray("old"), readFile(exported("a.ogg")));
}

} // namespace
