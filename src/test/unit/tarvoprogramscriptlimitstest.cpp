#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "preferences/usersettings.h"
#include "test/unit/tarvoprogramfixture.h"

// A skin named in the settings whose script would keep the program busy
// before the window: the script's limit stops it, the log says which file
// and why, and the window comes with the rest of the skin.
TEST_F(TarvoProgramTest, ASkinScriptThatRecursesIsStoppedAndTheWindowComes) {
    QTemporaryDir resources;
    ASSERT_TRUE(resources.isValid());
    ASSERT_TRUE(programtest::makeResourcesWithProjectSkin(resources.path(),
            QStringLiteral("Hostile"),
            // A script that recurses through a getter, catching its own
            // overflows.
            QStringLiteral("var o = { get x() { try { return this.x; } catch (e) { return "
                           "this.x; } } }; o.x;")));
    {
        UserSettings settings(settingsFile(QStringLiteral("tarvo.cfg")));
        settings.setValue(ConfigKey(QStringLiteral("[Config]"), QStringLiteral("ResizableSkin")),
                QStringLiteral("Hostile"));
        ASSERT_TRUE(settings.save());
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_music.filePath("config"));
    m_pProgram = std::make_unique<QProcess>();
    m_pProgram->setProcessEnvironment(environment);
    m_pProgram->setProcessChannelMode(QProcess::MergedChannels);
    m_pProgram->start(QCoreApplication::applicationDirPath() + QStringLiteral("/tarvo"),
            {QStringLiteral("--settings-path"), m_settings.path(),
                    QStringLiteral("--resource-path"), resources.path(),
                    QStringLiteral("--log-level"), QStringLiteral("2")});
    ASSERT_TRUE(m_pProgram->waitForStarted(kStartMs));
    // The user is told in a box, which names the file too.
    const QString stoppedTitle = QStringLiteral("^Skin scripts stopped$");
    ASSERT_TRUE(waitWhileRunning([&] { return windowShown(stoppedTitle); }, kStartMs))
            << output().toStdString();
    sendKeys(stoppedTitle, {QStringLiteral("Escape")});
    ASSERT_TRUE(waitWhileRunning([&] { return printed(QStringLiteral("Window shown")); },
            kStartMs))
            << output().toStdString();
    const QString log = output();
    EXPECT_EQ(1, log.count(QStringLiteral("Script stopped after"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QRegularExpression(
            QStringLiteral("Script stopped after 1000 ms: [^\\n]*Hostile/skin\\.xml:[0-9]+;"))))
            << log.toStdString();
    quit();
}
