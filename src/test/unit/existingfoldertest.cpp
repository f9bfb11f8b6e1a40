/*
 * A temporary folder with one subfolder and one file shows that existingFolderFor() gives a folder
 * back as it is, otherwise the nearest folder above the path, and the home folder when there is no
 * path.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "util/existingfolder.h"

namespace {

TEST(ExistingFolderTest, AMissingFolderGivesItsNearestExistingParent) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Resolves symbolic links on the way to the temporary folder, so the expected paths are built
    // from its real location.
    const QString base = QDir(root.path()).canonicalPath();
    ASSERT_TRUE(QDir(base).mkpath(QStringLiteral("Music")));
    QFile file(base + QStringLiteral("/track.wav"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    struct Case {
        QString path;
        QString folder;
    };
    // Both sides are compared as text, so a trailing slash has to be gone from the result.
    const Case cases[] = {
            {base + QStringLiteral("/Music"), base + QStringLiteral("/Music")},
            {base + QStringLiteral("/Music/"), base + QStringLiteral("/Music")},
            // ~/Music not made yet: the dialog opens in its parent.
            {base + QStringLiteral("/Missing"), base},
            {base + QStringLiteral("/Missing/Deeper/Still"), base},
            // A file is no folder to open in.
            {base + QStringLiteral("/track.wav"), base},
            {QString(), QDir::homePath()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(c.folder.toStdString(), tarvo::existingFolderFor(c.path).toStdString());
    }
}

} // namespace
