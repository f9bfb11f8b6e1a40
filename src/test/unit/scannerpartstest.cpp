#include <gtest/gtest.h>

#include <QHash>
#include <QSignalSpy>
#include <QThread>

#include "library/scanner/libraryscannerdlg.h"
#include "library/scanner/recursivescandirectorytask.h"

namespace {

TEST(ScannerDirectoryHashTest, HashOfJoinedPaths) {
    struct Case {
        QString text;
        int expected;
    };
    const Case cases[] = {
            {"", 0},
            {"a", 97},
            {"ab", 97 * 31 + 98},
            // Past 2^32 the value wraps, and it reads as a negative int.
            {"aaaaaaa", static_cast<int>(0xb6470001u)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.text));
        EXPECT_EQ(c.expected, RecursiveScanDirectoryTask::directoryHash(c.text));
    }
    // The same as Qt's string hash with seed 0, for paths with letters
    // outside ASCII too.
    const QString paths = QString::fromUtf8("/music/Björk/01 Jóga.wav/music/Björk/02 Hunter.flac");
    EXPECT_EQ(static_cast<int>(qHash(paths, 0)), RecursiveScanDirectoryTask::directoryHash(paths));
}

// The window shows only for a scan that has lasted over two seconds, and
// not again once cancelled.
TEST(LibraryScannerDlgTest, ShowsOnlyForLongScans) {
    LibraryScannerDlg dlg;
    QSignalSpy progress(&dlg, &LibraryScannerDlg::progress);
    QSignalSpy cancelled(&dlg, &LibraryScannerDlg::scanCancelled);

    dlg.slotScanStarted();
    dlg.slotUpdate("/music/a.wav");
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(0, progress.count());

    QThread::msleep(2100);
    dlg.slotUpdate("/music/b.wav");
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(1, progress.count());
    EXPECT_EQ(QStringLiteral("Scanning: /music/b.wav"), progress.at(0).at(0).toString());
    dlg.slotUpdateCover("/music/c.wav");
    ASSERT_EQ(2, progress.count());
    EXPECT_EQ(QStringLiteral("Scanning cover art (safe to cancel): /music/c.wav"),
            progress.at(1).at(0).toString());

    dlg.slotCancel();
    EXPECT_EQ(1, cancelled.count());
    EXPECT_FALSE(dlg.isVisible());
    dlg.slotUpdate("/music/d.wav");
    dlg.slotUpdateCover("/music/e.wav");
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(2, progress.count());

    // A new scan starts the clock again.
    dlg.slotScanStarted();
    dlg.slotUpdate("/music/f.wav");
    EXPECT_FALSE(dlg.isVisible());
}

} // namespace
