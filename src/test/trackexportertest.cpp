/*
 * Runs TrackExportWorker on small sample files and checks the copies, the progress figures and the
 * handling of name clashes. Each test builds its track list, creates any clashing files in a
 * temporary export folder, hands a FakeOverwriteAnswerer the worker and the prepared answers, and
 * then calls run() itself. SetUp() creates the export folder and TearDown() empties and removes
 * it, so tests share nothing but the read-only samples.
 */
#include "test/trackexportertest.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include "track/track.h"

// The path is relative to the working directory, so the tests have to be started from the folder
// that contains src.
TrackExporterTest::TrackExporterTest()
        : m_dataDir(QDir::current().absoluteFilePath("src/test/id3-test-data")) {
}

TrackExporterTest::~TrackExporterTest() {
    // The answerer was given the address of a worker local to the test body. That worker is
    // already destroyed here, so the answerer's destructor must not use it.
    m_answerer.reset();
}

void TrackExporterTest::SetUp() {
    m_pTemporaryDir = std::make_unique<QTemporaryDir>(
            QDir::temp().filePath("ExportTest-XXXXXX"));
    // A fatal failure here skips the test body, but TearDown() still runs.
    ASSERT_TRUE(m_pTemporaryDir->isValid());
    m_exportDir = QDir(m_pTemporaryDir->path());
}

void TrackExporterTest::TearDown() {
    // Covers a SetUp() that failed: without a valid folder, m_exportDir was not set to the export
    // folder and must not be emptied.
    if (!m_pTemporaryDir || !m_pTemporaryDir->isValid()) {
        return;
    }
    // Lists plain files without descending. A subfolder left by an export would stay, and the
    // rmdir() below would then fail the test.
    const QFileInfoList files = m_exportDir.entryInfoList(
            QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& file : files) {
        ASSERT_TRUE(m_exportDir.remove(file.absoluteFilePath()));
    }
    ASSERT_TRUE(m_exportDir.rmdir(m_exportDir.absolutePath()));
}

namespace {

TrackPointer trackOf(const QFileInfo& fileInfo) {
    return Track::createUncached(fileInfo, SecurityTokenPointer());
}

} // namespace

TEST_F(TrackExporterTest, SimpleListExport) {
    const QFileInfo fileinfo1(m_dataDir.filePath("cover-test.ogg"));
    const QFileInfo fileinfo2(m_dataDir.filePath("cover-test.flac"));
    const QFileInfo fileinfo3(m_dataDir.filePath("cover-test.m4a"));
    QList<TrackPointer> tracks{trackOf(fileinfo1), trackOf(fileinfo2), trackOf(fileinfo3)};

    // The canonical path resolves symbolic links, so the worker's destination paths can equal the
    // canonical paths under which other tests register their answers.
    TrackExportWorker worker(m_exportDir.canonicalPath(), tracks);
    m_answerer.reset(new FakeOverwriteAnswerer(&worker));

    // Calls run() directly instead of starting a thread, so the export happens within this call
    // and the checks below see its outcome.
    worker.run();
    EXPECT_TRUE(worker.wait(10000));
    // At the end, progress has reached the total: 3 of 3 tracks.
    EXPECT_EQ(3, m_answerer->currentProgress());
    EXPECT_EQ(3, m_answerer->currentProgressCount());

    EXPECT_TRUE(QFileInfo(m_exportDir.filePath("cover-test.ogg")).exists());
    EXPECT_TRUE(QFileInfo(m_exportDir.filePath("cover-test.flac")).exists());
    EXPECT_TRUE(QFileInfo(m_exportDir.filePath("cover-test.m4a")).exists());
}

TEST_F(TrackExporterTest, OverwriteSkip) {
    const QFileInfo fileinfo1(m_dataDir.filePath("cover-test.ogg"));
    const qint64 fileSize1 = fileinfo1.size();
    const QFileInfo fileinfo2(m_dataDir.filePath("cover-test.m4a"));
    QList<TrackPointer> tracks{trackOf(fileinfo1), trackOf(fileinfo2)};

    // Empty files serve as markers: a size of 0 afterwards means the file was left alone, while
    // the source's size means it was replaced.
    QFile file1(m_exportDir.filePath("cover-test.ogg"));
    ASSERT_TRUE(file1.open(QIODevice::WriteOnly));
    file1.close();
    QFile file2(m_exportDir.filePath("cover-test.m4a"));
    ASSERT_TRUE(file2.open(QIODevice::WriteOnly));
    file2.close();

    TrackExportWorker worker(m_exportDir.canonicalPath(), tracks);
    m_answerer.reset(new FakeOverwriteAnswerer(&worker));
    // Answers are looked up by path. canonicalFilePath() is empty for a missing file, so the files
    // must be created before this.
    m_answerer->registerAnswer(QFileInfo(file1).canonicalFilePath(),
            TrackExportWorker::OverwriteAnswer::OVERWRITE);
    m_answerer->registerAnswer(QFileInfo(file2).canonicalFilePath(),
            TrackExportWorker::OverwriteAnswer::SKIP);

    worker.run();
    EXPECT_TRUE(worker.wait(10000));
    // A skipped track still counts as progress, hence 2 of 2.
    EXPECT_EQ(2, m_answerer->currentProgress());
    EXPECT_EQ(2, m_answerer->currentProgressCount());

    const QFileInfo newfile1(m_exportDir.filePath("cover-test.ogg"));
    EXPECT_TRUE(newfile1.exists());
    EXPECT_EQ(fileSize1, newfile1.size());
    const QFileInfo newfile2(m_exportDir.filePath("cover-test.m4a"));
    EXPECT_TRUE(newfile2.exists());
    EXPECT_EQ(0, newfile2.size());
}

TEST_F(TrackExporterTest, OverwriteAll) {
    const QFileInfo fileinfo1(m_dataDir.filePath("cover-test.ogg"));
    const qint64 fileSize1 = fileinfo1.size();
    const QFileInfo fileinfo2(m_dataDir.filePath("cover-test.m4a"));
    const qint64 fileSize2 = fileinfo2.size();
    QList<TrackPointer> tracks{trackOf(fileinfo1), trackOf(fileinfo2)};

    QFile file1(m_exportDir.filePath("cover-test.ogg"));
    ASSERT_TRUE(file1.open(QIODevice::WriteOnly));
    file1.close();
    QFile file2(m_exportDir.filePath("cover-test.m4a"));
    ASSERT_TRUE(file2.open(QIODevice::WriteOnly));
    file2.close();

    TrackExportWorker worker(m_exportDir.canonicalPath(), tracks);
    m_answerer.reset(new FakeOverwriteAnswerer(&worker));
    // Only the m4a gets an answer, and it must cover the ogg as well. That needs the worker to ask
    // about the m4a first, although it is second in the list; its name sorts before the ogg's.
    m_answerer->registerAnswer(QFileInfo(file2).canonicalFilePath(),
            TrackExportWorker::OverwriteAnswer::OVERWRITE_ALL);

    worker.run();
    EXPECT_TRUE(worker.wait(10000));
    EXPECT_EQ(2, m_answerer->currentProgress());
    EXPECT_EQ(2, m_answerer->currentProgressCount());

    const QFileInfo newfile1(m_exportDir.filePath("cover-test.ogg"));
    EXPECT_TRUE(newfile1.exists());
    // The ogg had no answer of its own, so its full size shows that the earlier answer was carried
    // over.
    EXPECT_EQ(fileSize1, newfile1.size());
    const QFileInfo newfile2(m_exportDir.filePath("cover-test.m4a"));
    EXPECT_TRUE(newfile2.exists());
    EXPECT_EQ(fileSize2, newfile2.size());
}

TEST_F(TrackExporterTest, SkipAll) {
    const QFileInfo fileinfo1(m_dataDir.filePath("cover-test.ogg"));
    const QFileInfo fileinfo2(m_dataDir.filePath("cover-test.m4a"));
    QList<TrackPointer> tracks{trackOf(fileinfo1), trackOf(fileinfo2)};

    QFile file1(m_exportDir.filePath("cover-test.ogg"));
    ASSERT_TRUE(file1.open(QIODevice::WriteOnly));
    file1.close();
    QFile file2(m_exportDir.filePath("cover-test.m4a"));
    ASSERT_TRUE(file2.open(QIODevice::WriteOnly));
    file2.close();

    TrackExportWorker worker(m_exportDir.canonicalPath(), tracks);
    m_answerer.reset(new FakeOverwriteAnswerer(&worker));
    // As in OverwriteAll, the answer for the m4a has to hold for the ogg too, so both markers keep
    // their size of 0.
    m_answerer->registerAnswer(QFileInfo(file2).canonicalFilePath(),
            TrackExportWorker::OverwriteAnswer::SKIP_ALL);

    worker.run();
    EXPECT_TRUE(worker.wait(10000));
    EXPECT_EQ(2, m_answerer->currentProgress());
    EXPECT_EQ(2, m_answerer->currentProgressCount());

    const QFileInfo newfile1(m_exportDir.filePath("cover-test.ogg"));
    EXPECT_TRUE(newfile1.exists());
    EXPECT_EQ(0, newfile1.size());
    const QFileInfo newfile2(m_exportDir.filePath("cover-test.m4a"));
    EXPECT_TRUE(newfile2.exists());
    EXPECT_EQ(0, newfile2.size());
}

TEST_F(TrackExporterTest, Cancel) {
    const QFileInfo fileinfo1(m_dataDir.filePath("cover-test.ogg"));
    const QFileInfo fileinfo2(m_dataDir.filePath("cover-test.m4a"));
    QList<TrackPointer> tracks{trackOf(fileinfo1), trackOf(fileinfo2)};

    // Only the m4a clashes here; the ogg could be copied without a question if the worker got that
    // far.
    QFile file2(m_exportDir.filePath("cover-test.m4a"));
    ASSERT_TRUE(file2.open(QIODevice::WriteOnly));
    file2.close();

    TrackExportWorker worker(m_exportDir.canonicalPath(), tracks);
    m_answerer.reset(new FakeOverwriteAnswerer(&worker));
    m_answerer->registerAnswer(QFileInfo(file2).canonicalFilePath(),
            TrackExportWorker::OverwriteAnswer::CANCEL);

    worker.run();
    EXPECT_TRUE(worker.wait(10000));
    // After a cancel both figures are expected to be -1, not a partial count such as 1 of 2.
    EXPECT_EQ(-1, m_answerer->currentProgress());
    EXPECT_EQ(-1, m_answerer->currentProgressCount());

    const QFileInfo newfile1(m_exportDir.filePath("cover-test.ogg"));
    // The ogg is missing because the cancel at the m4a came before its turn. Handling the tracks
    // in list order would have copied it first and broken this check.
    EXPECT_FALSE(newfile1.exists());
    const QFileInfo newfile2(m_exportDir.filePath("cover-test.m4a"));
    EXPECT_TRUE(newfile2.exists());
    EXPECT_EQ(0, newfile2.size());
}

TEST_F(TrackExporterTest, DedupeList) {
    const QFileInfo fileinfo1(m_dataDir.filePath("cover-test.ogg"));
    // The same file is listed twice through two trackOf() calls. The worker must count it once,
    // giving 1 of 1.
    QList<TrackPointer> tracks{trackOf(fileinfo1), trackOf(fileinfo1)};

    TrackExportWorker worker(m_exportDir.canonicalPath(), tracks);
    m_answerer.reset(new FakeOverwriteAnswerer(&worker));

    worker.run();
    EXPECT_TRUE(worker.wait(10000));
    EXPECT_EQ(1, m_answerer->currentProgress());
    EXPECT_EQ(1, m_answerer->currentProgressCount());

    const QFileInfo newfile1(m_exportDir.filePath("cover-test.ogg"));
    EXPECT_TRUE(newfile1.exists());
    const QFileInfoList files = m_exportDir.entryInfoList(
            QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    // Counting the files rules out a second copy under an altered name, such as the one
    // MungeFilename expects.
    EXPECT_EQ(1, files.size());
}

TEST_F(TrackExporterTest, MungeFilename) {
    const QFileInfo fileinfo1(m_dataDir.filePath("cover-test.ogg"));
    // A second file of the same name in a folder of its own.
    QTemporaryDir otherDir;
    // otherDir deletes its folder when it goes out of scope, so it has to live until the worker is
    // done.
    ASSERT_TRUE(otherDir.isValid());
    QFile file2(QDir(otherDir.path()).filePath("cover-test.ogg"));
    // Made before the file exists, but first used in trackOf(), after the file has been created.
    const QFileInfo fileinfo2(file2);
    ASSERT_TRUE(file2.open(QIODevice::WriteOnly));
    file2.close();
    QList<TrackPointer> tracks{trackOf(fileinfo1), trackOf(fileinfo2)};

    TrackExportWorker worker(m_exportDir.canonicalPath(), tracks);
    m_answerer.reset(new FakeOverwriteAnswerer(&worker));

    worker.run();
    EXPECT_TRUE(worker.wait(10000));
    EXPECT_EQ(2, m_answerer->currentProgress());
    EXPECT_EQ(2, m_answerer->currentProgressCount());

    const QFileInfo newfile1(m_exportDir.filePath("cover-test.ogg"));
    EXPECT_TRUE(newfile1.exists());
    // Different files with one name are both kept: one as cover-test.ogg, the other with -0001
    // before the extension. Which source gets which name is not checked.
    const QFileInfo newfile2(m_exportDir.filePath("cover-test-0001.ogg"));
    EXPECT_TRUE(newfile2.exists());
}
