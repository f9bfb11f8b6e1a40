#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "test/unit/tarvoprogramfixture.h"

// A skin named in the settings whose start crashes (the kernel ends the
// program while a slow but allowed script of the skin runs): the next
// start comes up on the default skin, names the file in a box and keeps
// the skin left out, as the settings say, until it is chosen again.
TEST_F(TarvoProgramTest, ASkinThatCrashesTheStartIsLeftOutAtTheNext) {
    const QString resources = m_music.filePath(QStringLiteral("res"));
    ASSERT_TRUE(programtest::makeResourcesWithProjectSkin(resources,
            QStringLiteral("Crasher"),
            QStringLiteral("var t = Date.now(); while (Date.now() - t < 800) {} 1")));
    {
        QFile settings(settingsFile(QStringLiteral("tarvo.cfg")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[Config]\nResizableSkin Crasher\n");
    }
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    start({QStringLiteral("--resource-path"), resources}, environment);
    const QString markFile = settingsFile(QStringLiteral("loading-skin.mark"));
    ASSERT_TRUE(waitWhileRunning([&] { return QFileInfo::exists(markFile); }, kStartMs))
            << output().toStdString();
    m_pProgram->kill();
    ASSERT_TRUE(m_pProgram->waitForFinished(kStartMs)) << output().toStdString();
    EXPECT_EQ(QProcess::CrashExit, m_pProgram->exitStatus());
    const QString skinFolder = QDir(resources).filePath(QStringLiteral("skins/Crasher"));
    {
        QFile mark(markFile);
        ASSERT_TRUE(mark.open(QIODevice::ReadOnly));
        EXPECT_EQ(skinFolder, QString::fromUtf8(mark.readAll()));
    }

    QString written;
    ASSERT_NO_FATAL_FAILURE(startLeavingTheSkinOut(resources, environment, skinFolder, &written));
    EXPECT_TRUE(written.contains(QStringLiteral("ResizableSkin Crasher"))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("RefusedSkins [\"%1\"]").arg(skinFolder)))
            << written.toStdString();
}

// A skin whose start hangs in a script step that no limit ends (the tests'
// variable makes its script one): SIGTERM ends the held start with 0 once
// the window has not taken it up, the settings written; the next start
// comes up on the default skin, names the file in a box and keeps the skin
// left out.
TEST_F(TarvoProgramTest, ASkinWhoseStartHangsEndsBySigtermAndIsLeftOutAtTheNext) {
    const QString resources = m_music.filePath(QStringLiteral("res"));
    const QString script = QStringLiteral("'the step that hangs'");
    ASSERT_TRUE(programtest::makeResourcesWithProjectSkin(
            resources, QStringLiteral("Hanger"), script));
    const QByteArray written = "[Config]\nResizableSkin Hanger\n";
    {
        QFile settings(settingsFile(QStringLiteral("tarvo.cfg")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(written);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARVO_TEST_HANGING_SKIN_SCRIPT"), script);
    start({QStringLiteral("--resource-path"), resources}, environment);
    ASSERT_TRUE(waitWhileRunning(
            [&] { return printed(QStringLiteral("hangs, as TARVO_TEST_HANGING_SKIN_SCRIPT asks")); },
            kStartMs))
            << output().toStdString();
    ::kill(static_cast<pid_t>(m_pProgram->processId()), SIGTERM);
    // Only a hang guard: the guard ends it some 5 s after the signal.
    ASSERT_TRUE(m_pProgram->waitForFinished(kQuitMs)) << output().toStdString();
    EXPECT_EQ(QProcess::NormalExit, m_pProgram->exitStatus());
    EXPECT_EQ(0, m_pProgram->exitCode()) << output().toStdString();
    EXPECT_TRUE(printed(QStringLiteral("the window does not answer: quitting")))
            << output().toStdString();
    const QString skinFolder = QDir(resources).filePath(QStringLiteral("skins/Hanger"));
    {
        QFile mark(settingsFile(QStringLiteral("loading-skin.mark")));
        ASSERT_TRUE(mark.open(QIODevice::ReadOnly));
        EXPECT_EQ(skinFolder, QString::fromUtf8(mark.readAll()));
        // Written by the program, not the file the test wrote.
        QFile settings(settingsFile(QStringLiteral("tarvo.cfg")));
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        const QByteArray saved = settings.readAll();
        EXPECT_NE(written, saved);
        EXPECT_TRUE(saved.contains("ResizableSkin Hanger")) << saved.toStdString();
    }

    QString saved;
    ASSERT_NO_FATAL_FAILURE(startLeavingTheSkinOut(resources, environment, skinFolder, &saved));
    EXPECT_FALSE(printed(QStringLiteral("hangs, as TARVO_TEST_HANGING_SKIN_SCRIPT asks")));
    EXPECT_TRUE(saved.contains(QStringLiteral("RefusedSkins [\"%1\"]").arg(skinFolder)))
            << saved.toStdString();
}

// What a run that crashed, hung or was killed in a controller preset's
// load or init leaves (its mark) and a settings folder that others may
// write: the next start names the preset file and the folder in boxes,
// keeps the preset left out in the settings, and runs on.
TEST_F(TarvoProgramTest, APresetARunEndedInAndAnOpenSettingsFolderAreNamedAtStart) {
    const QString preset = settingsFile(QStringLiteral("controllers/Pad.midi.xml"));
    {
        QFile mark(settingsFile(QStringLiteral("loading-preset.mark")));
        ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
        mark.write(preset.toUtf8());
    }
    ASSERT_EQ(0, ::chmod(QFile::encodeName(m_settings.path()).constData(), 0770));
    start({}, QProcessEnvironment::systemEnvironment());
    for (const QString& text :
            {QStringLiteral("The last run ended while it loaded or started the controller "
                            "preset %1")
                            .arg(preset),
                    QStringLiteral("Other users may write the settings folder %1")
                            .arg(QDir(m_settings.path()).absolutePath())}) {
        ASSERT_TRUE(waitWhileRunning([&] { return printed(text); }, kStartMs))
                << output().toStdString();
    }
    // The boxes one after the other.
    for (int box = 0; box < 2; ++box) {
        ASSERT_TRUE(waitWhileRunning([&] { return windowShown(kBoxTitle); }, kStartMs))
                << box << output().toStdString();
        dismissBox();
    }
    ASSERT_TRUE(waitWhileRunning([&] { return printed(QStringLiteral("Window shown")); },
            kStartMs))
            << output().toStdString();
    EXPECT_TRUE(windowShown(kMainWindowTitle));
    quit();
    EXPECT_FALSE(QFileInfo::exists(settingsFile(QStringLiteral("loading-preset.mark"))));
    QFile settings(settingsFile(QStringLiteral("tarvo.cfg")));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(settings.readAll());
    EXPECT_TRUE(written.contains(QStringLiteral("RefusedPresets [\"%1\"]").arg(preset)))
            << written.toStdString();
}
