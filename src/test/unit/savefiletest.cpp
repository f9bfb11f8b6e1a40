#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "util/savefile.h"

namespace {

constexpr uid_t kNobody = 65534;

mode_t modeOf(const QString& fileName) {
    struct stat status;
    if (::stat(QFile::encodeName(fileName).constData(), &status) != 0) {
        return 07777;
    }
    return status.st_mode & 07777;
}

// A folder that takes no new file around a file that may be written: the
// owner-only save writes in place, and no one else may read the file from
// before its first byte to after its last.
TEST(SaveFileTest, OwnerOnlySaveInAClosedFolderHidesTheFileBeforeItsFirstByte) {
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString dirName = base.filePath("closed");
    ASSERT_TRUE(QDir().mkdir(dirName));
    const QString fileName = dirName + "/secrets.cfg";
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Password=old\n");
    }
    const QByteArray encodedFile = QFile::encodeName(fileName);
    const QByteArray encodedDir = QFile::encodeName(dirName);
    ASSERT_EQ(0, ::chmod(encodedFile.constData(), 0644));
    // The superuser writes in any folder: the save runs as another user.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(0, ::chown(encodedFile.constData(), kNobody, kNobody));
        ASSERT_EQ(0, ::chmod(base.path().toLocal8Bit().constData(), 0755));
    }
    ASSERT_EQ(0, ::chmod(encodedDir.constData(), 0555));

    // Exit codes: 0 saved hidden, 1 a byte written while others could read
    // it, 2 the save failed, 3 the user could not be changed.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (asRoot && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            ::_exit(3);
        }
        bool hiddenAtEveryWrite = true;
        const bool saved = tarvo::saveFileWholeOwnerOnly(fileName, [&](QIODevice* pDevice) {
            for (const char* line : {"Password=", "new secret\n"}) {
                hiddenAtEveryWrite = hiddenAtEveryWrite && modeOf(fileName) == 0600;
                if (pDevice->write(line) < 0 || !static_cast<QFile*>(pDevice)->flush()) {
                    return false;
                }
            }
            return true;
        });
        ::_exit(!saved ? 2 : hiddenAtEveryWrite ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    ::chmod(encodedDir.constData(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(0600, modeOf(fileName));
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QByteArray("Password=new secret\n"), file.readAll());
}

} // namespace
