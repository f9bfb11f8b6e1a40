#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

#include "library/scanner/libraryscannerdlg.h"
#include "library/scanner/recursivescandirectorytask.h"
#include "library/scanner/scancontext.h"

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

// The listing gives what QDirIterator gives, path for path: the hashes
// stored by earlier scans depend on it.
TEST(ScannerDirectoryListingTest, SameAsDirIterator) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    const auto touch = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    };
    ASSERT_TRUE(touch(root + "/a.wav"));
    ASSERT_TRUE(touch(root + "/Björk – Jóga.FLAC"));
    ASSERT_TRUE(touch(root + "/.hidden.wav"));
    ASSERT_TRUE(QDir(root).mkdir("sub"));
    ASSERT_TRUE(QDir(root).mkdir(".hiddendir"));
    ASSERT_TRUE(QFile::link(root + "/a.wav", root + "/link.wav"));
    ASSERT_TRUE(QFile::link(root + "/sub", root + "/linkdir"));
    ASSERT_TRUE(QFile::link(root + "/missing.wav", root + "/broken.wav"));
    ASSERT_EQ(0, mkfifo(QFile::encodeName(root + "/pipe.wav").constData(), 0600));

    struct Listed {
        QString path;
        bool isDir;
        bool isSymLink;
        bool operator==(const Listed& other) const {
            return path == other.path && isDir == other.isDir && isSymLink == other.isSymLink;
        }
    };
    // Also with a trailing separator.
    for (const QString& dirPath : {root, root + "/"}) {
        SCOPED_TRACE(qPrintable(dirPath));
        QList<Listed> expected;
        QDirIterator it(dirPath, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            const QString path = it.next();
            expected.append(Listed{path, it.fileInfo().isDir(), it.fileInfo().isSymLink()});
        }
        QList<Listed> listed;
        for (const auto& entry : RecursiveScanDirectoryTask::listDirectory(dirPath)) {
            listed.append(Listed{entry.path, entry.isDir, entry.isSymLink});
        }
        // a.wav, the FLAC, sub, link.wav and linkdir.
        EXPECT_EQ(5, listed.size());
        EXPECT_TRUE(listed == expected);
    }
}

// Audio file names: the quick match of an extension pattern agrees with
// the regular expression, and patterns of other forms still match.
TEST(ScanContextTest, AudioFileNamesAsThePattern) {
    const QStringList names = {"a.wav", "A.WAV", "x.Flac", "a.wav.txt", ".wav", "wav", "a.wavx",
            "a..mp3", "a.mp3\n", "a.tar.gz", "b.gz", "Ä.M4A", "a.m4", ""};
    const QRegExp patterns[] = {
            QRegExp("\\.(wav|flac|mp3|m4a|tar\\.gz)$", Qt::CaseInsensitive),
            // Other forms: matched by the expression itself.
            QRegExp("\\.(wav|flac)$", Qt::CaseSensitive),
            QRegExp("\\.(w.v|mp3)$", Qt::CaseInsensitive),
            QRegExp("wav", Qt::CaseInsensitive),
    };
    for (const QRegExp& pattern : patterns) {
        SCOPED_TRACE(qPrintable(pattern.pattern()));
        const ScanContext context(QSet<QString>(), QHash<QString, int>(), pattern, QStringList());
        QRegExp matcher(pattern);
        for (const QString& name : names) {
            EXPECT_EQ(matcher.indexIn(name) >= 0, context.isAudioFileName(name))
                    << qPrintable(name);
        }
    }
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

    // The label shows each text, a path as plain text.
    const QLabel* pLabel = nullptr;
    for (const QLabel* pChild : dlg.findChildren<QLabel*>()) {
        if (pChild->wordWrap()) {
            pLabel = pChild;
        }
    }
    ASSERT_TRUE(pLabel);
    EXPECT_EQ(Qt::PlainText, pLabel->textFormat());
    dlg.slotUpdate("/music/<b>bold</b>.wav");
    ASSERT_EQ(3, progress.count());
    EXPECT_EQ(QStringLiteral("Scanning: /music/<b>bold</b>.wav"), pLabel->text());

    dlg.slotCancel();
    EXPECT_EQ(1, cancelled.count());
    EXPECT_FALSE(dlg.isVisible());
    dlg.slotUpdate("/music/d.wav");
    dlg.slotUpdateCover("/music/e.wav");
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(3, progress.count());

    // A new scan starts the clock again.
    dlg.slotScanStarted();
    dlg.slotUpdate("/music/f.wav");
    EXPECT_FALSE(dlg.isVisible());
}

} // namespace
