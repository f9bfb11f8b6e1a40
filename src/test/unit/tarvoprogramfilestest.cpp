#include "test/unit/tarvoprogramfixture.h"

namespace {

const QString kLoadFailedTitle = QStringLiteral("^Sundra - Couldn't load track\\.$");

} // namespace

// A start file the program does not decode: the other deck plays on, and
// a box in the window names the file and why it stays out.
TEST_F(TarvoProgramTest, AStartFileThatIsNotDecodedIsNamedInTheWindow) {
    const QString m4a = m_music.filePath(QStringLiteral("Live Set.m4a"));
    {
        QFile file(m4a);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\x00\x00\x00\x18" "ftypM4A \x00\x00\x02\x00" "isomiso2", 24));
        file.write(QByteArray(4096, '\0'));
    }
    start({m_files[0].path, m4a}, QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(waitWhileRunning([&] { return printed(QStringLiteral("Deck 1 holds")); }, kStartMs))
            << output().toStdString();
    ASSERT_TRUE(waitWhileRunning([&] { return windowShown(kLoadFailedTitle); }, kStartMs))
            << output().toStdString();
    EXPECT_TRUE(printed(QStringLiteral("The file '%1' could not be loaded: files of type 'm4a' "
                                       "are not decoded")
                                .arg(m4a)))
            << output().toStdString();
    EXPECT_FALSE(printed(QStringLiteral("Deck 2 holds"))) << output().toStdString();
    // Read and closed, as the user does.
    sendKeys(kLoadFailedTitle, {QStringLiteral("Return")});
    ASSERT_TRUE(waitWhileRunning([&] { return !windowShown(kLoadFailedTitle); }, kStartMs));
    quit();
}
